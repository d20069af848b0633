/*
 * Turns pointer events into a walk direction, a jump press and a turn of the view. Each pointer is
 * bound on its way down to the jump button, the stick or the look area, and keeps that role until
 * pointerUp or releaseAll. Jump and look input add up between events until takeJump and takeLook
 * collect and reset them, while walk reads the stick's present state.
 */
#include "engine/ui/touch_controls.h"

#include "engine/ui/ui_layout.h"

namespace engine::ui {

namespace {
constexpr float kDeadZone = 0.12f;  // of the stick's travel: a resting thumb does not creep
}

TouchControls::Layout TouchControls::layout(int width, int height) {
    const float s = UiLayout::canvasScale(width, height);
    Layout l;
    l.scale = s;
    l.stickRadius = 110.0f * s;
    l.knobRadius = 50.0f * s;
    l.stickReach = 190.0f * s;
    // At scale 1 this is 110 + 50 * 0.4 = 130 pixels, so a knob at full travel overlaps the ring.
    l.stickRing = l.stickRadius + l.knobRadius * 0.4f;
    l.stickCenter = {200.0f * s, height - 190.0f * s};
    l.jumpRadius = 72.0f * s;
    l.jumpCenter = {width - 170.0f * s, height - 160.0f * s};
    l.lookLeft = width * 0.5f;
    // Above the action buttons' slot (its top 310 reference pixels up from the bottom), near the middle of
    // the frame's height.
    l.lookCenter = {l.jumpCenter.x, height - 400.0f * s};
    l.lookHintReach = 60.0f * s;
    return l;
}

// Jump is tried first, then the stick, then the look area, which would otherwise swallow the jump
// button. The layout is kept because pointerMove and walk are not given one.
bool TouchControls::pointerDown(const Layout& layout, int pointer, const Vector2& position) {
    m_layout = layout;
    if (m_jumpPointer < 0 && glm::length(position - layout.jumpCenter) <= layout.jumpRadius) {
        m_jumpPointer = pointer;
        m_jumpPressed = true;
        return true;
    }
    if (m_stickPointer < 0 && glm::length(position - layout.stickCenter) <= layout.stickReach) {
        m_stickPointer = pointer;
        // Moves the knob under the pointer at once, so a press off the centre already walks.
        pointerMove(pointer, position);
        return true;
    }
    if (position.x >= layout.lookLeft) {
        m_look[pointer] = position;
        return true;
    }
    return false;
}

void TouchControls::pointerMove(int pointer, const Vector2& position) {
    if (pointer == m_stickPointer) {
        Vector2 offset = position - m_layout.stickCenter;
        const float distance = glm::length(offset);
        // Shortens the offset but keeps its direction: 220 pixels out with a radius of 110 is
        // halved.
        if (distance > m_layout.stickRadius) offset *= m_layout.stickRadius / distance;
        m_knob = offset;
    }
    if (auto it = m_look.find(pointer); it != m_look.end()) {
        // Dividing by the scale makes turning independent of resolution: 40 pixels at scale 2 are
        // 20 reference pixels, which takeLook turns into 5 degrees.
        m_lookDelta += (position - it->second) / m_layout.scale;
        it->second = position;
    }
}

void TouchControls::pointerUp(int pointer) {
    if (pointer == m_stickPointer) {
        m_stickPointer = -1;
        m_knob = Vector2(0.0f);
    }
    if (pointer == m_jumpPointer) m_jumpPointer = -1;
    m_look.erase(pointer);
}

// Lets go of the pointers only; a jump or turn not yet collected stays pending.
void TouchControls::releaseAll() {
    m_stickPointer = m_jumpPointer = -1;
    m_knob = Vector2(0.0f);
    m_look.clear();
}

Vector2 TouchControls::walk() const {
    if (m_stickPointer < 0 || m_layout.stickRadius <= 0.0f) return Vector2(0.0f);
    const Vector2 stick = m_knob / m_layout.stickRadius;
    if (glm::length(stick) < kDeadZone) return Vector2(0.0f);
    return {stick.x, -stick.y};  // up the screen is forward
}

// The press is latched, so a tap that ends before the next call still counts.
bool TouchControls::takeJump() {
    const bool pressed = m_jumpPressed;
    m_jumpPressed = false;
    return pressed;
}

Vector2 TouchControls::takeLook() {
    const Vector2 degrees = m_lookDelta * kLookDegreesPerReferencePixel;
    m_lookDelta = Vector2(0.0f);
    return degrees;
}

}  // namespace engine::ui
