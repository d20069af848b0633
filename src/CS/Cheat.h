#pragma once
// Hidden debug jump: fixed codes typed into an input field go straight to level two or to the ending.
#include "engine/core/component.h"
#include "engine/core/describe.h"
#include "engine/core/ref.h"
#include "engine/ui/widgets.h"

class Cheat : public engine::Component {
public:
    engine::Ref<engine::InputField> CheatInput;

    void OnClickCheat();

    static void describe(engine::Describe<Cheat>& d);

protected:
    void update() override;
};
