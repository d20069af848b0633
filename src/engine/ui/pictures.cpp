#include "engine/ui/pictures.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

#include "engine/ui/imgui_colour.h"
#include "engine/ui/ui_layout.h"

namespace engine::ui {

namespace {

// A point of the rect from coordinates 0..1 across and down.
ImVec2 at(const ScreenRect& r, float u, float v) {
    return ImVec2(r.min.x + u * r.size().x, r.min.y + v * r.size().y);
}

void paper(ImDrawList& list, const ScreenRect& r, const Color& c, float textLine) {
    const float unit = std::min(r.size().x, r.size().y);
    const float fold = unit * 0.18f;
    const ImVec2 a = at(r, 0, 0), b = at(r, 1, 1);
    // The sheet with its top-right corner folded over.
    list.PathLineTo(a);
    list.PathLineTo(ImVec2(b.x - fold, a.y));
    list.PathLineTo(ImVec2(b.x, a.y + fold));
    list.PathLineTo(b);
    list.PathLineTo(ImVec2(a.x, b.y));
    list.PathFillConvex(imguiColour(c));
    list.AddTriangleFilled(ImVec2(b.x - fold, a.y), ImVec2(b.x, a.y + fold), ImVec2(b.x - fold, a.y + fold),
                           imguiColour(c, 0.8f));
    // Rules half a line above and below the middle, where a centred line of writing sits, and on out from
    // there at the same spacing: the writing stands between two rules, never on one.
    const float spacing = std::max({6.0f, unit * 0.16f, textLine * 1.2f});
    const float margin = std::max(6.0f, unit * 0.16f);
    const float middle = (a.y + b.y) * 0.5f;
    const float first =
        middle - spacing * (0.5f + std::floor((middle - a.y - margin * 0.5f) / spacing - 0.5f));
    for (float y = first; y < b.y - margin * 0.5f; y += spacing)
        list.AddLine(ImVec2(a.x + margin, y), ImVec2(b.x - margin, y), imguiColour(c, 0.82f, 0.7f), 1.0f);
}

float voucherStubX(const ScreenRect& r) {
    return r.min.x + r.size().x * 0.14f;
}

void voucher(ImDrawList& list, const ScreenRect& r, const Color& c) {
    const float unit = std::min(r.size().x, r.size().y);
    const float inset = unit * 0.08f;
    list.AddRectFilled(at(r, 0, 0), at(r, 1, 1), imguiColour(c), unit * 0.06f);
    list.AddRect(ImVec2(r.min.x + inset, r.min.y + inset), ImVec2(r.max.x - inset, r.max.y - inset),
                 imguiColour(c, 0.6f), unit * 0.04f, 0, std::max(1.0f, unit * 0.025f));
    // The perforation of a ticket's stub.
    const float stubX = voucherStubX(r);
    const float dot = std::max(1.0f, unit * 0.03f);
    for (float y = r.min.y + inset * 2.0f; y < r.max.y - inset * 1.5f; y += dot * 3.5f)
        list.AddCircleFilled(ImVec2(stubX, y), dot, imguiColour(c, 0.55f));
    list.AddCircleFilled(at(r, 0, 0.5f), unit * 0.1f, imguiColour(c, 0.5f));
    list.AddCircleFilled(at(r, 1, 0.5f), unit * 0.1f, imguiColour(c, 0.5f));
}

// A rune as strokes across a square cell in the middle of the rect, with a soft glow around them.
void rune(ImDrawList& list, const ScreenRect& r, const Color& c,
          std::initializer_list<std::initializer_list<ImVec2>> strokes) {
    const float side = std::min(r.size().x, r.size().y);
    const ScreenRect cell{r.center() - Vector2(side * 0.5f), r.center() + Vector2(side * 0.5f)};
    const float width = side * 0.08f;
    for (const float glow : {2.6f, 1.0f})
        for (const auto& stroke : strokes) {
            std::vector<ImVec2> points;
            for (const ImVec2& p : stroke) points.push_back(at(cell, p.x, p.y));
            list.AddPolyline(points.data(), static_cast<int>(points.size()),
                             glow > 1.0f ? imguiColour(c, 1.0f, 0.25f) : imguiColour(c), 0, width * glow);
        }
}

}  // namespace

bool drawPicture(ImDrawList& list, std::string_view name, const ScreenRect& rect, const Color& color,
                 float textLine) {
    if (name == "paper") {
        paper(list, rect, color, textLine);
    } else if (name == "voucher" || name == "voucher_dark") {
        voucher(list, rect, color);
    } else if (name == "rune1") {  // a trunk with two raised branches
        rune(list, rect, color,
             {{{0.5f, 0.1f}, {0.5f, 0.9f}}, {{0.2f, 0.15f}, {0.5f, 0.45f}, {0.8f, 0.15f}}});
    } else if (name == "rune2") {  // a diamond pierced top to bottom
        rune(list, rect, color,
             {{{0.5f, 0.1f}, {0.85f, 0.5f}, {0.5f, 0.9f}, {0.15f, 0.5f}, {0.5f, 0.1f}},
              {{0.5f, 0.1f}, {0.5f, 0.9f}}});
    } else if (name == "rune3") {  // a lightning zigzag
        rune(list, rect, color, {{{0.3f, 0.1f}, {0.7f, 0.38f}, {0.3f, 0.62f}, {0.7f, 0.9f}}});
    } else {
        return false;
    }
    return true;
}

ScreenRect pictureTextArea(std::string_view name, const ScreenRect& rect) {
    if (name != "voucher" && name != "voucher_dark") return rect;
    // From a little past the perforation to the inner border, less the notch on the right edge.
    const float unit = std::min(rect.size().x, rect.size().y);
    const float gap = unit * 0.1f;
    return {{voucherStubX(rect) + gap, rect.min.y}, {rect.max.x - gap * 1.5f, rect.max.y}};
}

}  // namespace engine::ui
