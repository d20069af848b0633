#pragma once
// The crystal launcher: a platform that shuttles between two stations at 2 units per second. Its start
// button shows near the platform and works only while the crystal from the code chest is held.
#include "engine/core/component.h"
#include "engine/core/describe.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/core/transform.h"
#include "engine/ui/widgets.h"

class LanCeManager : public engine::Component {
public:
    engine::Ref<engine::Transform> playertransform;
    engine::Ref<engine::GameObject> LanCe;
    engine::Ref<engine::Label> LanCeTs;
    engine::Ref<engine::GameObject> StartLanceButtonGameObject;
    engine::Ref<engine::GameObject> Ta1;
    float A = 0;  // destination: 0 none, 1 towards Ta1, 2 towards Ta2
    engine::Ref<engine::GameObject> Ta2;
    engine::Ref<engine::GameObject>
        Player;  // kept for the scenes that set it; the launcher reads playertransform

    void OnClick();

    static void describe(engine::Describe<LanCeManager>& d);

protected:
    void start() override;
    void update() override;

private:
    void StartLanCe();
    void Move();
};
