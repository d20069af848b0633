#pragma once
// UI widgets as scene components. They hold state only; drawing and hit-testing belong to the UI renderer,
// which reads RectTransform for placement. A widget is shown when its object is active in the hierarchy.
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/describe.h"
#include "engine/core/math.h"
#include "engine/ui/binding.h"

namespace engine {

// Placement on the screen: anchor (0..1 of the parent rect), offset in reference pixels from the anchor,
// size in reference pixels, pivot within the rect. The reference canvas is 1280 x 720.
class RectTransform : public Component {
public:
    Vector2 anchor{0.5f, 0.5f};
    Vector2 offset{0.0f, 0.0f};
    Vector2 size{160.0f, 40.0f};
    Vector2 pivot{0.5f, 0.5f};
    static void describe(Describe<RectTransform>& d);
};

class Label : public Component {
public:
    std::string text;
    Color color{1.0f, 1.0f, 1.0f, 1.0f};
    float fontSize = 28.0f;
    int alignment = 1;  // 0 left, 1 centre, 2 right
    // A plate behind the text, fitted to it and drawn only while there is text (captions, hints, messages
    // over the scene); fully transparent: none.
    Color plate{0.0f, 0.0f, 0.0f, 0.0f};
    static void describe(Describe<Label>& d);
};

class Image : public Component {
public:
    Color color{1.0f, 1.0f, 1.0f, 1.0f};
    std::string picture;  // a named procedural picture drawn by the UI renderer; empty: a plain rect
    static void describe(Describe<Image>& d);
};

class Button : public Component {
public:
    std::vector<Binding> onClick;
    bool interactable = true;
    void click();  // what a press does: fires every binding in order
    static void describe(Describe<Button>& d);
};

class Slider : public Component {
public:
    float value() const { return m_value; }
    // Clamps to 0..1; fires value-changed with the new value only when the value changes.
    void setValue(float value);
    // Sets the value without firing (scene setup).
    void setValueWithoutNotify(float value);
    std::vector<Binding> onValueChanged;
    static void describe(Describe<Slider>& d);

private:
    float m_value = 0.0f;
};

class InputField : public Component {
public:
    std::string text;
    std::string placeholder;
    int characterLimit = 0;  // 0: no limit
    bool interactable = true;
    static void describe(Describe<InputField>& d);
};

}  // namespace engine
