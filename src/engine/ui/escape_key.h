#pragma once
// EscapeKey: what the Escape key does in a scene, written in the scene: it presses the first of `buttons`
// that is shown and interactable, as a person would, so a level lists its open panel's close button before
// the button that opens its settings. Escape does nothing in a scene without one.
#include <vector>

#include "engine/core/component.h"
#include "engine/core/describe.h"
#include "engine/core/ref.h"
#include "engine/ui/widgets.h"

namespace engine {

class EscapeKey : public Component {
public:
    std::vector<Ref<Button>> buttons;
    // False when none of the buttons is shown.
    bool press() const;
    static void describe(Describe<EscapeKey>& d);
};

}  // namespace engine
