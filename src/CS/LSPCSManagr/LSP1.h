#pragma once
// A light fragment: collected as soon as the player comes within reach, it raises the shared light level
// and the current level's fragment count. Placed on the fragment object itself, so that destroying the
// fragment also ends the marker and each fragment counts once.
#include "engine/core/component.h"
#include "engine/core/describe.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/core/transform.h"
#include "engine/ui/widgets.h"

class LSP1 : public engine::Component {
public:
    engine::Ref<engine::Transform> Player;
    engine::Ref<engine::Transform> MeT;
    engine::Ref<engine::GameObject> MeG;
    engine::Ref<engine::Label> PlayerTs;  // kept for the scenes that set it; the marker shows nothing

    static void describe(engine::Describe<LSP1>& d);

protected:
    void update() override;

private:
    void DS();
};
