#pragma once
// TouchControls: the on-screen controls of a phone game, usable by touch or mouse: a joystick bottom-left
// that walks, a jump button bottom-right and a look area on the right half of the screen that turns the
// view as a pointer drags across it. The look area's arrows stand on the jump button's axis, above the slot
// a level keeps for its action buttons: the right thumb's controls make one column, as the stick is the
// left thumb's. Shown where the app says there is a player. Pointers reach them only
// when the UI did not take them (UiInput), so a touch on a button never walks, jumps or turns.
//
// Positions are frame pixels, y down; sizes follow the UI's canvas scale.
#include <map>

#include "engine/core/math.h"

namespace engine::ui {

class TouchControls {
public:
    struct Layout {
        Vector2 stickCenter{0.0f};
        float stickRadius = 0.0f;  // the knob's travel
        float knobRadius = 0.0f;
        float stickReach = 0.0f;  // a pointer going down this close to the centre takes the stick
        float stickRing = 0.0f;   // the ring drawn around the stick
        Vector2 jumpCenter{0.0f};
        float jumpRadius = 0.0f;
        float lookLeft = 0.0f;       // the look area: x from here to the right edge
        Vector2 lookCenter{0.0f};    // where the look area's four arrows are drawn
        float lookHintReach = 0.0f;  // the arrows' tips, this far from lookCenter
        float scale = 1.0f;          // frame pixels per reference pixel
    };
    static Layout layout(int width, int height);

    static constexpr float kLookDegreesPerReferencePixel = 0.25f;

    // True when the controls take the pointer.
    bool pointerDown(const Layout& layout, int pointer, const Vector2& position);
    void pointerMove(int pointer, const Vector2& position);
    void pointerUp(int pointer);
    void releaseAll();

    // Walk direction in the player's frame (x right, y forward), length up to 1.
    Vector2 walk() const;
    // Whether jump was pressed since the last call.
    bool takeJump();
    // Turn since the last call in degrees: x yaw (right positive), y pitch (down positive).
    Vector2 takeLook();

    // For the drawing.
    bool stickHeld() const { return m_stickPointer >= 0; }
    Vector2 knobOffset() const { return m_knob; }  // pixels from the stick's centre
    bool jumpHeld() const { return m_jumpPointer >= 0; }
    bool looking() const { return !m_look.empty(); }

private:
    Layout m_layout;
    int m_stickPointer = -1;
    int m_jumpPointer = -1;
    Vector2 m_knob{0.0f};
    std::map<int, Vector2> m_look;  // pointer -> last position
    Vector2 m_lookDelta{0.0f};      // reference pixels
    bool m_jumpPressed = false;
};

}  // namespace engine::ui
