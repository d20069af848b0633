#pragma once
// Where the shown widgets of a scene sit on the screen this frame. Drawing and hit-testing both read it,
// so a click lands on exactly what was drawn.
//
// Widgets are laid out on the 1280 x 720 reference canvas (y up, as RectTransform offsets count) and scaled
// uniformly to the frame: the scale fits the reference canvas inside the frame, and the root rect is the
// whole frame, so widgets anchored to edges and corners stay at the frame's edges and corners.
#include <vector>

#include "engine/core/math.h"

namespace engine {
class Button;
class GameObject;
class Image;
class InputField;
class Label;
class Scene;
class Slider;
}  // namespace engine

namespace engine::ui {

// Pixels of the frame, y down from the top-left corner.
struct ScreenRect {
    Vector2 min{0.0f};
    Vector2 max{0.0f};
    Vector2 size() const { return max - min; }
    Vector2 center() const { return (min + max) * 0.5f; }
    bool contains(const Vector2& p) const {
        return p.x >= min.x && p.x < max.x && p.y >= min.y && p.y < max.y;
    }
};

// One object with a RectTransform that is active in the hierarchy, with those of its widgets that are
// enabled (null otherwise).
struct UiElement {
    GameObject* object = nullptr;
    ScreenRect rect;
    int parent = -1;  // index of the nearest element above it, or -1
    Image* image = nullptr;
    Label* label = nullptr;
    Button* button = nullptr;
    Slider* slider = nullptr;
    InputField* input = nullptr;
};

class UiLayout {
public:
    static constexpr float kReferenceWidth = 1280.0f;
    static constexpr float kReferenceHeight = 720.0f;

    // Frame pixels per reference pixel.
    static float canvasScale(int width, int height);

    // The shown elements in drawing order: depth first from the roots in scene order, parents before
    // children, later ones on top.
    static UiLayout of(const Scene& scene, int width, int height);

    const std::vector<UiElement>& elements() const { return m_elements; }
    float scale() const { return m_scale; }
    int width() const { return m_width; }
    int height() const { return m_height; }

    // The topmost element under `point` that stops a pointer: an interactive widget or a visible image.
    // -1 when the point is over the scene itself.
    int hit(const Vector2& point) const;
    // The element that handles a pointer that landed on `element`: itself or the nearest element above
    // it with a button, slider or input field; -1 when none does.
    int handlerOf(int element) const;

private:
    std::vector<UiElement> m_elements;
    float m_scale = 1.0f;
    int m_width = 0;
    int m_height = 0;
};

}  // namespace engine::ui
