/*
 * Registers the UI components' fields by name with Describe and runs the handlers bound to buttons
 * and sliders. Both kinds of handler are fired from a local copy of the binding list.
 */
#include "engine/ui/widgets.h"

#include <algorithm>

namespace engine {

void RectTransform::describe(Describe<RectTransform>& d) {
    d.field("anchor", &RectTransform::anchor);
    d.field("offset", &RectTransform::offset);
    d.field("size", &RectTransform::size);
    d.field("pivot", &RectTransform::pivot);
}

void Label::describe(Describe<Label>& d) {
    d.field("text", &Label::text);
    d.field("color", &Label::color);
    d.field("fontSize", &Label::fontSize).min(1);
    d.field("alignment", &Label::alignment);
    d.field("plate", &Label::plate);
}

void Image::describe(Describe<Image>& d) {
    d.field("color", &Image::color);
    d.field("picture", &Image::picture);
}

// Does not look at `interactable`; a caller that cares tests it first.
void Button::click() {
    // A copy: a handler may load a scene or destroy this button while the list is walked.
    const std::vector<Binding> bindings = onClick;
    for (const Binding& binding : bindings) binding.fire();
}

void Button::describe(Describe<Button>& d) {
    d.field("onClick", &Button::onClick);
    d.field("interactable", &Button::interactable);
}

void Slider::setValue(float value) {
    // Clamped before the comparison, so setting 1.5 on a slider already at 1 fires nothing.
    value = std::clamp(value, 0.0f, 1.0f);
    if (value == m_value) return;
    m_value = value;
    // A copy, as in Button::click, because a handler may change the list.
    const std::vector<Binding> bindings = onValueChanged;
    for (const Binding& binding : bindings) binding.fire(m_value);
}

void Slider::setValueWithoutNotify(float value) {
    // Same clamp, but no handlers run, so a handler can call this without triggering itself.
    m_value = std::clamp(value, 0.0f, 1.0f);
}

void Slider::describe(Describe<Slider>& d) {
    // Names the member directly, bypassing setValue and its notifications.
    d.field("value", &Slider::m_value).min(0).max(1);
    d.field("onValueChanged", &Slider::onValueChanged);
}

void InputField::describe(Describe<InputField>& d) {
    d.field("text", &InputField::text);
    d.field("placeholder", &InputField::placeholder);
    d.field("characterLimit", &InputField::characterLimit).min(0);
    d.field("interactable", &InputField::interactable);
}

}  // namespace engine
