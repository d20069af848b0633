/*
 * Runs the start menu and keeps the music volume. start() copies the shared sound value into
 * slider and music, then subscribes UpdateA; from then on a slider change updates sound and the
 * music together. The other handlers show or hide the settings panel and end the program.
 */
#include "CS/StartGameManager.h"

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/services.h"

// The cast holds because the entry is private and start() binds it to this, a StartGameManager.
const engine::MethodInfo StartGameManager::kUpdateA{"UpdateA", {}, [](engine::Component& c, float value) {
                                                        static_cast<StartGameManager&>(c).UpdateA(value);
                                                    }};

void StartGameManager::start() {
    // The slider is positioned before UpdateA listens, so the start itself writes no volume log.
    SoundSlider->setValue(sound);
    // Set directly, as UpdateA is not yet subscribed to pass the slider's value on.
    StartMusic->setVolume(sound);
    Set->setActive(false);
    SoundSlider->onValueChanged.push_back(engine::Binding{engine::Ref<engine::Component>(this), &kUpdateA});
}

void StartGameManager::UpdateA(float value) {
    sound = value;
    StartMusic->setVolume(value);
    engine::Log::info("现在音量为:" + engine::toText(sound));
}

void StartGameManager::OnSet() {
    Set->setActive(true);
}

void StartGameManager::OnSetQuit() {
    Set->setActive(false);
}

void StartGameManager::OnGameQuit() {
    engine::Application::quit();
}

void StartGameManager::describe(engine::Describe<StartGameManager>& d) {
    d.field("Set", &StartGameManager::Set);
    d.field("SoundSlider", &StartGameManager::SoundSlider);
    d.field("StartMusic", &StartGameManager::StartMusic);
    d.handler("OnSet", &StartGameManager::OnSet);
    d.handler("OnSetQuit", &StartGameManager::OnSetQuit);
    d.handler("OnGameQuit", &StartGameManager::OnGameQuit);
    d.staticField("sound", &StartGameManager::sound);
}
