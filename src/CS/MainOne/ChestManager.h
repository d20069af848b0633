#pragma once
// The number-code chest: appears 7 s after the key has opened its lock, and opens when "8152" is typed on
// its keypad, handing over the crystal that the launcher needs.
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/core/class_info.h"
#include "engine/core/component.h"
#include "engine/core/describe.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/core/transform.h"
#include "engine/ui/widgets.h"

class ChestManager : public engine::Component {
public:
    // The right code has been typed, so the crystal is held; back to false whenever a ChestManager starts.
    static inline bool PassWordTure = false;

    engine::Ref<engine::GameObject> ChestGameObject;
    engine::Ref<engine::Transform> playerTransform;
    engine::Ref<engine::GameObject> EnterPassword;
    engine::Ref<engine::GameObject> JinShi;
    std::vector<engine::Ref<engine::Button>> numberButtons;  // the key at index i types i
    engine::Ref<engine::Button> confirmButton;
    engine::Ref<engine::Button> clearButton;
    engine::Ref<engine::Label> passwordDisplay;
    std::string password;
    engine::Ref<engine::Label> PlayerGet;
    engine::Ref<engine::Animator> Chest1;

    static void describe(engine::Describe<ChestManager>& d);

protected:
    void start() override;
    void update() override;

private:
    void Chest();
    void PP();
    void ShowChest();
    void AddNumberToPassword(int number);
    void CheckPassword();
    void ClearPassword();
    void clear();

    // One per digit key, each holding its own index; the keys' click lists point at these while this
    // component lives.
    std::vector<std::unique_ptr<engine::MethodInfo>> m_digitBindings;
};
