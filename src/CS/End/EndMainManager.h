#pragma once
// The ending: an opening animation, a move button, the figure's walk to its destination and, on exact
// arrival, the closing music, the closing animations and the hand-over to the ending camera.
#include "engine/anim/animator.h"
#include "engine/core/component.h"
#include "engine/core/describe.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"

class EndMainManager : public engine::Component {
public:
    engine::Ref<engine::Animator> head;
    float thing = 0;  // walk flag, set by the move button
    engine::Ref<engine::GameObject> MoveButton;
    engine::Ref<engine::GameObject> Player;
    engine::Ref<engine::GameObject> T1;
    engine::Ref<engine::Animator> LSP;
    engine::Ref<engine::GameObject> Carr2;
    engine::Ref<engine::Animator> NiPlayer;
    engine::Ref<engine::GameObject> poo;
    engine::Ref<engine::GameObject> Music;
    engine::Ref<engine::GameObject> M1;

    void ButtonOnClick();

    static void describe(engine::Describe<EndMainManager>& d);

protected:
    void start() override;
    void update() override;

private:
    void Anim();
    void NextAnim();
    void Moveing();
    void pp();
    void CaRo();
};
