/*
 * Routes pointer, text and key events to the widgets of the current layout. A pointer going down
 * captures the button, field or slider it hits; moves then update that capture, and the release
 * clicks the button or focuses the field. Typed text and keys go to the focused field alone.
 * Widgets are looked up in the layout again for each event, since they may have been hidden or
 * disabled since the press.
 */
#include "engine/ui/ui_input.h"

#include <algorithm>

#include "engine/core/scene.h"
#include "engine/ui/utf8.h"
#include "engine/ui/widgets.h"

namespace engine::ui {

namespace {

// What a copied word brings along from where it was copied: its line end, the spaces or tabs around it, a
// web page's no-break space, a Chinese text's full-width space.
bool isSpace(char32_t c) {
    return c == U' ' || (c >= U'\t' && c <= U'\r') || c == U'\u00A0' || c == U'\u3000';
}

// Decodes whole codepoints, so a multi-byte space is recognised and no character is cut. Spaces
// between words stay: " a b " gives "a b". Text made only of spaces leaves first at the end and
// end at 0, which yields an empty view.
std::string_view withoutSurroundingSpace(std::string_view text) {
    std::size_t first = text.size(), end = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t start = pos;
        if (isSpace(decodeUtf8(text, pos))) continue;
        first = std::min(first, start);
        end = pos;
    }
    return first < end ? text.substr(first, end - first) : std::string_view();
}

}  // namespace

const UiElement* UiInput::elementOf(const UiLayout& layout, const GameObject* object) {
    for (const UiElement& e : layout.elements())
        if (e.object == object) return &e;
    return nullptr;
}

// The travel stops half the height short of each end, but never more than a quarter of the width,
// so x0 stays left of x1 on a narrow slider. A 200 x 40 rect has an inset of 20 and a travel of
// 160.
void UiInput::sliderTravel(const ScreenRect& rect, float& x0, float& x1) {
    const float inset = std::min(rect.size().y * 0.5f, rect.size().x * 0.25f);
    x0 = rect.min.x + inset;
    x1 = rect.max.x - inset;
}

void UiInput::slideTo(const UiLayout& layout, Slider& slider, float x) {
    const UiElement* e = elementOf(layout, &slider.gameObject());
    if (!e || !e->slider) return;  // hidden meanwhile
    float x0, x1;
    sliderTravel(e->rect, x0, x1);
    // With a travel from 20 to 180, x = 100 gives 0.5. A pointer dragged past either end gives a
    // value outside 0..1, and a travel of no length gives 0.
    slider.setValue(x1 > x0 ? (x - x0) / (x1 - x0) : 0.0f);
}

bool UiInput::pointerDown(const UiLayout& layout, int pointer, const Vector2& position) {
    // A pointer id may come down again without an up, so its old capture is dropped first.
    m_pointers.erase(pointer);
    const int hit = layout.hit(position);
    const int handler = hit >= 0 ? layout.handlerOf(hit) : -1;
    InputField* field = handler >= 0 ? layout.elements()[handler].input : nullptr;
    // Runs before the miss returns, so a press beside the UI also ends the editing; a press on the
    // focused field itself keeps it.
    if (m_focused.get() && m_focused.get() != field) unfocus();
    if (hit < 0) return false;
    // The entry is made for panels too, but stays empty there, so moving and releasing that
    // pointer does nothing.
    Capture& capture = m_pointers[pointer];
    if (handler < 0) return true;  // a panel: taken, nothing to do
    const UiElement& e = layout.elements()[handler];
    if (e.button && e.button->interactable) capture.button = e.button;
    if (e.input && e.input->interactable) capture.field = e.input;
    if (e.slider) {
        capture.slider = e.slider;
        slideTo(layout, *e.slider, position.x);
    }
    return true;
}

void UiInput::pointerMove(const UiLayout& layout, int pointer, const Vector2& position) {
    const auto it = m_pointers.find(pointer);
    if (it == m_pointers.end()) return;
    Capture& capture = it->second;
    if (Slider* slider = capture.slider.get()) slideTo(layout, *slider, position.x);
    const Component* widget = capture.button.get();
    if (!widget) widget = capture.field.get();
    if (widget) {
        const UiElement* e = elementOf(layout, &widget->gameObject());
        // Sliding off a held button clears this and sliding back sets it again; pressed() reads
        // it.
        capture.inside = e && e->rect.contains(position);
    }
}

void UiInput::pointerUp(const UiLayout& layout, int pointer, const Vector2& position) {
    const auto it = m_pointers.find(pointer);
    if (it == m_pointers.end()) return;
    // Copied and erased before any click, so a handler that changes the pointer map cannot
    // invalidate the capture in use.
    const Capture capture = it->second;
    m_pointers.erase(it);
    // Shown still (the element carries the enabled widget) and under the pointer.
    auto releasedOver = [&](const Component& widget) -> const UiElement* {
        const UiElement* e = elementOf(layout, &widget.gameObject());
        return e && e->rect.contains(position) ? e : nullptr;
    };
    if (Button* button = capture.button.get(); button && button->interactable)
        if (const UiElement* e = releasedOver(*button); e && e->button == button) button->click();
    // Focus comes with the release, not the press, so dragging off the field before letting go
    // leaves it unfocused.
    if (InputField* field = capture.field.get(); field && field->interactable)
        if (const UiElement* e = releasedOver(*field); e && e->input == field) m_focused = field;
}

void UiInput::cancelPointers() {
    m_pointers.clear();
}

void UiInput::text(std::string_view utf8) {
    InputField* field = focused();
    if (!field) return;
    std::string accepted;
    for (std::size_t pos = 0; pos < utf8.size();) {
        const std::size_t start = pos;
        const char32_t c = decodeUtf8(utf8, pos);
        // Control characters are dropped, so a pasted "a", tab, "b" arrives as "ab" and line
        // breaks vanish.
        if (c >= 0x20 && c != 0x7F) accepted.append(utf8.substr(start, pos - start));
    }
    field->text += accepted;
    // The limit counts codepoints over the whole field: with a limit of 5, "abcd" plus "xyz"
    // becomes "abcdx". Zero or less means no limit.
    if (field->characterLimit > 0)
        field->text =
            std::string(firstCodepoints(field->text, static_cast<std::size_t>(field->characterLimit)));
}

// True means the focused field has claimed the key, even where nothing changes, as during
// composition.
bool UiInput::key(UiKey key) {
    InputField* field = focused();
    if (!field) return false;
    // While the input method composes, its own editing takes these keys.
    if (!m_composition.empty() && key != UiKey::Escape) return true;
    switch (key) {
        case UiKey::Backspace:
            popCodepoint(field->text);
            break;
        case UiKey::Enter:
        case UiKey::Escape:
            unfocus();
            break;
        case UiKey::Paste:
            if (m_clipboard) {
                // Held in a local because the trimmed view points into it. Going through text()
                // gives pasted text the same filter and limit as typed text.
                const std::string copied = m_clipboard->text();
                text(withoutSurroundingSpace(copied));
            }
            break;
    }
    return true;
}

// Checked on every call, so a field that was disabled after gaining focus receives no more input.
InputField* UiInput::focused() const {
    InputField* field = m_focused.get();
    return field && field->isActiveAndEnabled() && field->interactable ? field : nullptr;
}

void UiInput::unfocus() {
    m_focused = Ref<InputField>();
    // The unfinished composition belonged to the field just left and must not block the next
    // field's keys.
    m_composition.clear();
}

bool UiInput::pressed(const Button* button) const {
    for (const auto& [pointer, capture] : m_pointers)
        if (capture.button.get() == button && capture.inside) return true;
    return false;
}

const GameObject* UiInput::hovered(const UiLayout& layout) const {
    if (!m_hovering) return nullptr;
    const int hit = layout.hit(m_hover);
    const int handler = hit >= 0 ? layout.handlerOf(hit) : -1;
    return handler >= 0 ? layout.elements()[handler].object : nullptr;
}

// Clicks without a pointer or layout: the first active, interactable button in scene order with a
// binding of that name. It returns straight after the click, so a button with two matching
// bindings is clicked once and the loops do not go on over objects the handler may have changed.
bool UiInput::pressShownButton(const Scene& scene, std::string_view handler) {
    for (const auto& object : scene.objects()) {
        if (object->isDestroyed() || !object->activeInHierarchy()) continue;
        for (Button* button : object->getComponents<Button>()) {
            if (!button->isActiveAndEnabled() || !button->interactable) continue;
            for (const Binding& binding : button->onClick)
                if (binding.handler && binding.handler->name == handler) {
                    button->click();
                    return true;
                }
        }
    }
    return false;
}

}  // namespace engine::ui
