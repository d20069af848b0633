#pragma once
// A rune lying in level two, collected by walking into it. Placed on the rune itself, so that destroying
// the rune ends the pickup test and each rune counts once.
#include "engine/core/component.h"
#include "engine/core/describe.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"

class FuWenManager : public engine::Component {
public:
    engine::Ref<engine::GameObject> player;
    engine::Ref<engine::GameObject> Me;
    engine::Ref<engine::GameObject> MeUIGameObject;  // the rune's picture on the screen, left shown

    static void describe(engine::Describe<FuWenManager>& d);

protected:
    void start() override;
    void update() override;

private:
    void Forx();
};
