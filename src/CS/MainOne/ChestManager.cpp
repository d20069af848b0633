/*
 * Wires a keypad in start and then polls two conditions every frame: the player's distance, which
 * shows or hides the keypad, and the key's lock flag, which brings up the chest. Digit presses
 * build a string that only the confirm button checks. A right code sets the static PassWordTure,
 * which closes the keypad on the next update.
 */
#include "CS/MainOne/ChestManager.h"

#include "CS/MainOne/key.h"
#include "engine/core/log.h"
#include "engine/core/math.h"
#include "engine/ui/binding.h"

// The bindings are appended to the buttons' click lists, so running this twice would type each
// digit twice.
void ChestManager::start() {
    // The keypad's handlers are private; the buttons reach them through these entries.
    static const engine::MethodInfo kCheckPassword{
        "CheckPassword", [](engine::Component& c) { static_cast<ChestManager&>(c).CheckPassword(); }, {}};
    // Static because the click lists keep the address of this entry after start has returned.
    static const engine::MethodInfo kClearPassword{
        "ClearPassword", [](engine::Component& c) { static_cast<ChestManager&>(c).ClearPassword(); }, {}};

    ChestGameObject->setActive(false);
    EnterPassword->setActive(false);
    const engine::Ref<engine::Component> self(this);
    for (size_t i = 0; i < numberButtons.size(); ++i) {
        // Copied into the lambda, so each key keeps its own number after the loop has moved on.
        const int index = static_cast<int>(i);
        // Each entry is allocated separately, so its address stays valid when the vector grows and
        // moves its pointers.
        m_digitBindings.push_back(std::make_unique<engine::MethodInfo>(engine::MethodInfo{
            "AddNumberToPassword",
            [index](engine::Component& c) { static_cast<ChestManager&>(c).AddNumberToPassword(index); },
            {}}));
        numberButtons[i]->onClick.push_back(engine::Binding{self, m_digitBindings.back().get()});
    }
    confirmButton->onClick.push_back(engine::Binding{self, &kCheckPassword});
    clearButton->onClick.push_back(engine::Binding{self, &kClearPassword});
    JinShi->setActive(false);
    PassWordTure = false;
}

void ChestManager::update() {
    Chest();
    PP();
}

void ChestManager::Chest() {
    // Measured from where the chest stands, shown or not: the keypad can come up before the chest does.
    const float d = engine::distance(playerTransform->position(), ChestGameObject->transform().position());
    // Walking away hides the keypad but keeps the digits typed so far.
    EnterPassword->setActive(d < 1.0f && !PassWordTure);
}

void ChestManager::PP() {
    // Requested on every frame the lock stands open; the first call shows the chest, the rest change nothing.
    if (key::ToFPass) invoke("ShowChest", 7);
}

void ChestManager::ShowChest() {
    ChestGameObject->setActive(true);
}

// Appends without a length limit: keys 8 and then 1 give "81".
void ChestManager::AddNumberToPassword(int number) {
    password += std::to_string(number);
    passwordDisplay->text = password;
}

void ChestManager::CheckPassword() {
    // A wrong code stays in the string, so further digits extend it and the player has to clear
    // before trying again.
    if (password != "8152") {
        engine::Log::info("密码错误！");
        return;
    }
    engine::Log::info("密码正确！");
    Chest1->setTrigger("open");
    PassWordTure = true;
    JinShi->setActive(true);
    PlayerGet->text = "获得晶石*1";
    // Empties the pickup message after 5 s; this is the lower-case clear, not ClearPassword.
    invoke("clear", 5);
}

void ChestManager::ClearPassword() {
    password.clear();
    passwordDisplay->text.clear();
}

void ChestManager::clear() {
    PlayerGet->text.clear();
}

void ChestManager::describe(engine::Describe<ChestManager>& d) {
    d.field("ChestGameObject", &ChestManager::ChestGameObject);
    d.field("playerTransform", &ChestManager::playerTransform);
    d.field("EnterPassword", &ChestManager::EnterPassword);
    d.field("JinShi", &ChestManager::JinShi);
    d.field("numberButtons", &ChestManager::numberButtons);
    d.field("confirmButton", &ChestManager::confirmButton);
    d.field("clearButton", &ChestManager::clearButton);
    d.field("passwordDisplay", &ChestManager::passwordDisplay);
    d.field("password", &ChestManager::password);
    d.field("PlayerGet", &ChestManager::PlayerGet);
    d.field("Chest1", &ChestManager::Chest1);
    d.delayed("ShowChest", &ChestManager::ShowChest);
    d.delayed("clear", &ChestManager::clear);
    d.staticField("PassWordTure", &ChestManager::PassWordTure);
}
