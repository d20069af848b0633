/*
 * Flattens a scene's object tree into a list of screen rects and finds which entry a point lands
 * on. Builder walks the tree depth first, resolving each rect in reference units against its
 * parent's and storing it in frame pixels. A parent is appended before its children, so parent
 * indices point backwards: hit scans from the end to meet the topmost element first, and handlerOf
 * climbs towards the root without looping.
 */
#include "engine/ui/ui_layout.h"

#include <algorithm>

#include "engine/core/scene.h"
#include "engine/ui/widgets.h"

namespace engine::ui {

namespace {

// A rect on the reference canvas, y up.
struct ReferenceRect {
    Vector2 min;
    Vector2 max;
};

template <class W>
W* shown(const GameObject& object) {
    W* widget = object.getComponent<W>();
    return widget && widget->enabled() ? widget : nullptr;
}

class Builder {
public:
    Builder(std::vector<UiElement>& out, float scale, int height)
        : m_out(out), m_scale(scale), m_height(height) {}

    void visit(GameObject& object, const ReferenceRect& parentRect, int parentElement) {
        // Stopping here drops the whole subtree, not just this object.
        if (object.isDestroyed() || !object.activeSelf()) return;
        // An object without a RectTransform adds no element; its children are placed against the
        // nearest placed ancestor and link to it.
        ReferenceRect rect = parentRect;
        int element = parentElement;
        if (const RectTransform* placement = object.getComponent<RectTransform>()) {
            const Vector2 anchorPoint =
                parentRect.min + placement->anchor * (parentRect.max - parentRect.min);
            // Anchor and pivot are fractions: in a 1280 wide parent, a 200 wide widget with both
            // at 0.5 and no offset spans 540 to 740.
            rect.min = anchorPoint + placement->offset - placement->pivot * placement->size;
            rect.max = rect.min + placement->size;
            element = static_cast<int>(m_out.size());
            // The reference dies when the vector grows, so the element is filled completely before
            // the children are visited.
            UiElement& e = m_out.emplace_back();
            e.object = &object;
            // The y flip swaps the edges: at scale 1 in a 720 high frame, y 620 to 700 becomes 20
            // to 100.
            e.rect.min = {rect.min.x * m_scale, m_height - rect.max.y * m_scale};
            e.rect.max = {rect.max.x * m_scale, m_height - rect.min.y * m_scale};
            e.parent = parentElement;
            e.image = shown<Image>(object);
            e.label = shown<Label>(object);
            e.button = shown<Button>(object);
            e.slider = shown<Slider>(object);
            e.input = shown<InputField>(object);
        }
        for (Transform* child : object.transform().children()) visit(child->gameObject(), rect, element);
    }

private:
    std::vector<UiElement>& m_out;
    float m_scale;
    int m_height;
};

}  // namespace

float UiLayout::canvasScale(int width, int height) {
    // A 1920 x 1440 frame gives min(1.5, 2) = 1.5, so its root rect is 1280 x 960. The floor keeps
    // the division by the scale finite for an empty frame.
    return std::max(1e-3f, std::min(width / kReferenceWidth, height / kReferenceHeight));
}

UiLayout UiLayout::of(const Scene& scene, int width, int height) {
    UiLayout layout;
    layout.m_width = width;
    layout.m_height = height;
    layout.m_scale = canvasScale(width, height);
    const ReferenceRect screen{{0.0f, 0.0f}, Vector2(width, height) / layout.m_scale};
    Builder builder(layout.m_elements, layout.m_scale, height);
    for (const auto& object : scene.objects())
        if (!object->transform().parent()) builder.visit(*object, screen, -1);
    return layout;
}

int UiLayout::hit(const Vector2& point) const {
    for (int i = static_cast<int>(m_elements.size()) - 1; i >= 0; --i) {
        const UiElement& e = m_elements[i];
        if (!e.rect.contains(point)) continue;
        const bool interactive = e.button || e.slider || e.input;
        const bool visibleImage = e.image && e.image->color.a > 0.0f;
        if (interactive || visibleImage) return i;
    }
    return -1;
}

int UiLayout::handlerOf(int element) const {
    for (int i = element; i >= 0; i = m_elements[i].parent) {
        const UiElement& e = m_elements[i];
        if (e.button || e.slider || e.input) return i;
    }
    return -1;
}

}  // namespace engine::ui
