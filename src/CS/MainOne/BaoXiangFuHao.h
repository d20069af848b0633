#pragma once
// The riddle chest: its panel opens at the chest once exactly three runes are held; the answer "雪" opens
// it and gives two light fragments.
#include "engine/anim/animator.h"
#include "engine/core/component.h"
#include "engine/core/describe.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/ui/widgets.h"

class BaoXiangFuHao : public engine::Component {
public:
    engine::Ref<engine::GameObject> player;
    engine::Ref<engine::GameObject> BaoXiangGameObject;
    engine::Ref<engine::GameObject> MiYuUI;
    engine::Ref<engine::InputField> InputField;
    engine::Ref<engine::Label> PlayerGet;
    engine::Ref<engine::Animator> Chest;
    bool a = false;  // solved

    void OnClick();

    static void describe(engine::Describe<BaoXiangFuHao>& d);

protected:
    void start() override;
    void update() override;

private:
    void Forx();
    void ZhiXin();
};
