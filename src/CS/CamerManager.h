#pragma once
// The title intro on the title camera: six timed captions after the start press, then a glide to the
// tree that loads level one on exact arrival.
#include "engine/core/component.h"
#include "engine/core/describe.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/core/transform.h"
#include "engine/ui/widgets.h"

class CamerManager : public engine::Component {
public:
    engine::Ref<engine::GameObject> t1;
    float speed = 3;
    bool isMoving = false;
    engine::Ref<engine::Label> Logo;
    engine::Ref<engine::Label> BeTs;
    engine::Ref<engine::Button> StartButton;
    engine::Ref<engine::Button> SetButton;
    engine::Ref<engine::Label> Light;
    engine::Ref<engine::Transform> Ct;
    engine::Ref<engine::Transform> Tt;
    engine::Ref<engine::GameObject> MuSicStart;

    void OnStart();
    void CarmerMove();
    void LoadMain();

    static void describe(engine::Describe<CamerManager>& d);

protected:
    void start() override;
    void update() override;

private:
    void ts1();
    void ts2();
    void ts3();
    void ts4();
    void ts5();
    void ts6();
    void ts7();
};
