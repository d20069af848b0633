/*
 * Clicks at most one button per press, in list order, skipping references that are gone, and
 * returns whether a click happened.
 */
#include "engine/ui/escape_key.h"

namespace engine {

bool EscapeKey::press() const {
    for (const Ref<Button>& ref : buttons) {
        Button* button = ref.get();
        if (button && button->isActiveAndEnabled() && button->interactable) {
            button->click();
            return true;
        }
    }
    return false;
}

void EscapeKey::describe(Describe<EscapeKey>& d) {
    d.field("buttons", &EscapeKey::buttons);
}

}  // namespace engine
