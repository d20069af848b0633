#pragma once
// UiInput: pointers, keys and text as the UI takes them, in the frame's input stage. A pointer that goes
// down on a widget or a visible panel belongs to the UI until it goes up, so the same touch never also
// walks or turns the player. Buttons click when the pointer goes up over the button it went down on;
// sliders follow the pointer from the moment it goes down; an input field takes the focus on a click and
// then receives typed text (input-method results arrive as text too) and pasted text until Enter, Escape or
// a click elsewhere.
//
// Pointer positions are frame pixels, y down, measured against the layout the caller passes: the one the
// last drawn frame showed.
#include <map>
#include <string>
#include <string_view>

#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/ui/clipboard.h"
#include "engine/ui/ui_layout.h"

namespace engine {
class Button;
class InputField;
class Scene;
class Slider;
}  // namespace engine

namespace engine::ui {

enum class UiKey { Backspace, Enter, Escape, Paste };

class UiInput {
public:
    // True when the UI takes the pointer.
    bool pointerDown(const UiLayout& layout, int pointer, const Vector2& position);
    void pointerMove(const UiLayout& layout, int pointer, const Vector2& position);
    void pointerUp(const UiLayout& layout, int pointer, const Vector2& position);
    // Forgets every pointer without clicking (the window lost focus, a touch was cancelled).
    void cancelPointers();
    bool ownsPointer(int pointer) const { return m_pointers.count(pointer) != 0; }
    bool hasPointers() const { return !m_pointers.empty(); }

    // Where a mouse hovers (for highlighting); none for touch.
    void setHover(const Vector2& position) { m_hover = position, m_hovering = true; }
    void clearHover() { m_hovering = false; }

    // Typed text for the focused field; control characters are dropped, the field's limit is kept.
    void text(std::string_view utf8);
    // True when the key was used (a field had the focus). Paste types the clipboard's text as `text` does,
    // without the spaces and line ends around it.
    bool key(UiKey key);
    // Where Paste takes its text from; none pastes nothing. The clipboard must outlive this input.
    void setClipboard(const Clipboard* clipboard) { m_clipboard = clipboard; }
    // The input method's text still being composed, shown in the focused field until it is committed.
    void setComposition(std::string composition) { m_composition = std::move(composition); }
    const std::string& composition() const { return m_composition; }

    InputField* focused() const;
    void unfocus();

    // What the drawing shows: a button held down with the pointer still over it, and the widget hovered.
    bool pressed(const Button* button) const;
    const GameObject* hovered(const UiLayout& layout) const;

    // Clicks the first shown, interactable button (scene order) bound to a handler of that name, as a
    // keyboard shortcut does. False when none is shown.
    static bool pressShownButton(const Scene& scene, std::string_view handler);

    // The handle's travel within a slider's rect: handle centres from x0 (value 0) to x1 (value 1).
    static void sliderTravel(const ScreenRect& rect, float& x0, float& x1);

private:
    struct Capture {
        Ref<Button> button;
        Ref<Slider> slider;
        Ref<InputField> field;
        bool inside = true;  // the pointer is over the widget it went down on
    };
    static const UiElement* elementOf(const UiLayout& layout, const GameObject* object);
    static void slideTo(const UiLayout& layout, Slider& slider, float x);

    std::map<int, Capture> m_pointers;
    Ref<InputField> m_focused;
    const Clipboard* m_clipboard = nullptr;
    std::string m_composition;
    Vector2 m_hover{0.0f};
    bool m_hovering = false;
};

}  // namespace engine::ui
