/*
 * Draws one frame of UI through ImGui's background draw list, using no ImGui windows or widgets.
 * Each frame lays out the scene, collects the texts and rebuilds the font atlas if needed, then
 * records touch controls, widgets in layout order and the profile overlay, and hands the result to
 * the draw lists. Font work has to be over before the ImGui frame begins, and it needs the
 * layout's scale first. Press, hover and focus are only read from the input object, which may be
 * null; sizes become frame pixels by multiplying with the canvas scale.
 */
#include "engine/ui/ui_renderer.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/services.h"
#include "engine/render/renderer.h"
#include "engine/ui/imgui_colour.h"
#include "engine/ui/pictures.h"
#include "engine/ui/profile_overlay.h"
#include "engine/ui/touch_controls.h"
#include "engine/ui/ui_input.h"
#include "engine/ui/ui_layout.h"
#include "engine/ui/utf8.h"
#include "engine/ui/widgets.h"

namespace engine::ui {

// -----------------------------------------------------------------------------------------------------------
// [SECTION] Text: lines wrapped to a width, aligned within a rect

namespace {

constexpr float kLineSpacing = 1.2f;  // of the font size
// Closing punctuation never starts a line; it stays at the end of the line before, past the width.
constexpr std::u32string_view kNoLineStart = U"，。、；：？！）」』】》…,.;:?!)";

ImVec2 vec(const Vector2& v) {
    return ImVec2(v.x, v.y);
}

struct Line {
    // A view into the string given to wrapLines, which must outlive the lines.
    std::string_view text;
    float width;
};

// Breaks at '\n' and wherever the next character would pass `wrapWidth`: after the last space when the
// line has one (Latin words stay whole), else between characters, as Chinese text breaks.
std::vector<Line> wrapLines(const ImFont& font, float size, std::string_view text, float wrapWidth) {
    // Glyph advances are stored for the font's own size, so they are scaled to the size asked for.
    const float scale = size / font.FontSize;
    std::vector<Line> lines;
    // Positions are byte offsets into the text; both widths are measured from lineStart, and
    // widthAtSpace stops short of the space itself.
    std::size_t lineStart = 0, lastSpace = std::string_view::npos;
    float width = 0.0f, widthAtSpace = 0.0f;
    auto finish = [&](std::size_t end, float lineWidth) {
        lines.push_back({text.substr(lineStart, end - lineStart), lineWidth});
    };
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t start = pos;
        const char32_t c = decodeUtf8(text, pos);
        if (c == U'\n') {
            finish(start, width);
            lineStart = pos;
            width = 0.0f;
            lastSpace = std::string_view::npos;
            continue;
        }
        // Codepoints above U+FFFF count as zero wide, since casting them to a 16-bit ImWchar would
        // measure a different character.
        const float advance = c <= 0xFFFF ? font.GetCharAdvance(static_cast<ImWchar>(c)) * scale : 0.0f;
        // The second condition gives every wrapped line at least one character, so a width
        // narrower than a glyph, or zero, still makes progress without empty lines.
        const bool overflows = width + advance > wrapWidth && start > lineStart;
        if (overflows && c == U' ') {  // the break itself: the space goes with it
            finish(start, width);
            lineStart = pos;
            width = 0.0f;
            lastSpace = std::string_view::npos;
            continue;
        }
        // Closing punctuation skips the break and is added to the current line; the next character
        // that may start a line then overflows and breaks before itself.
        if (overflows && kNoLineStart.find(c) == std::u32string_view::npos) {
            if (lastSpace != std::string_view::npos) {
                // With characters 10 wide and a limit of 75, "abc defgh" overflows at "g" with
                // width 70: "abc" is finished at 30, and "def" carries over as 70 - 30 - 10 = 30
                // before "g" is added.
                finish(lastSpace, widthAtSpace);
                lineStart = lastSpace + 1;
                width = width - widthAtSpace - font.GetCharAdvance(' ') * scale;
            } else {
                finish(start, width);
                lineStart = start;
                width = 0.0f;
            }
            // What is carried over lies after the last space, so it holds none to break at.
            lastSpace = std::string_view::npos;
        }
        if (c == U' ') {
            lastSpace = start;
            widthAtSpace = width;
        }
        width += advance;
    }
    // The remainder is added even when empty: an empty text gives one empty line, and a trailing
    // line end gives an empty last one.
    finish(text.size(), width);
    return lines;
}

// Draws `text` in `rect`: lines aligned left, centred or right (0, 1, 2), the block centred vertically.
void drawText(ImDrawList& list, const ImFont& font, float size, std::string_view text, const ScreenRect& rect,
              int alignment, ImU32 color) {
    const std::vector<Line> lines = wrapLines(font, size, text, rect.size().x);
    const float advance = size * kLineSpacing;
    // The last term centres the glyphs within their line's spacing. Two lines of size 20 around y
    // 100 advance by 24 and start at 100 - 24 + 2 = 78, then 102.
    float y = rect.center().y - advance * lines.size() * 0.5f + (advance - size) * 0.5f;
    for (const Line& line : lines) {
        float x = rect.min.x;
        if (alignment == 1) x = rect.center().x - line.width * 0.5f;
        if (alignment == 2) x = rect.max.x - line.width;
        // Only the drawn position is rounded; y keeps its fraction, so rounding errors don't add
        // up over many lines.
        list.AddText(&font, size, ImVec2(std::round(x), std::round(y)), color, line.text.data(),
                     line.text.data() + line.text.size());
        y += advance;
    }
}

// The label's plate behind its text as drawText lays it out in `rect`.
void drawPlate(ImDrawList& list, const ImFont& font, float size, const Label& label, const ScreenRect& rect) {
    // Wraps with the same font, size and width as drawText; if the two ever differ, the plate no
    // longer fits the text.
    const std::vector<Line> lines = wrapLines(font, size, label.text, rect.size().x);
    float width = 0.0f;
    for (const Line& line : lines) width = std::max(width, line.width);
    const float height = size * kLineSpacing * lines.size();
    // Half an em of plate beside the text and a quarter above and below, like a subtitle's.
    float x = rect.min.x;
    if (label.alignment == 1) x = rect.center().x - width * 0.5f;
    if (label.alignment == 2) x = rect.max.x - width;
    // At size 20, two lines with the widest at 100 get a plate 100 + 20 = 120 wide and 48 + 10 =
    // 58 high.
    const ImVec2 min(std::round(x - size * 0.5f), std::round(rect.center().y - height * 0.5f - size * 0.25f));
    const ImVec2 max(std::round(x + width + size * 0.5f),
                     std::round(rect.center().y + height * 0.5f + size * 0.25f));
    list.AddRectFilled(min, max, imguiColour(label.plate), size * 0.3f);
}

// The size of an input field's text: it has none of its own, so it follows the field's height.
float inputFontSize(const InputField& field) {
    // Works in reference units, before the canvas scale: a height of 60 gives 33, 20 is raised to
    // 14 and 100 is held at 40. The fallback serves requireTexts, which also visits fields without
    // a RectTransform; those never become layout elements.
    const RectTransform* placement = field.gameObject().getComponent<RectTransform>();
    const float height = placement ? placement->size.y : 40.0f;
    return std::clamp(height * 0.55f, 14.0f, 40.0f);
}

float luminance(const Color& c) {
    // The Rec. 709 weights, which add up to 1, so white gives 1 and green counts most.
    return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b;
}

}  // namespace

// -----------------------------------------------------------------------------------------------------------
// [SECTION] Frame

UiRenderer::UiRenderer() {
    // Built before the context is created, because the context shares this atlas instead of making
    // its own.
    m_fonts.build();
    m_context = ImGui::CreateContext(&m_fonts.imguiAtlas());
    ImGui::SetCurrentContext(m_context);
    ImGuiIO& io = ImGui::GetIO();
    // Null names keep ImGui from writing its settings and log files.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.BackendRendererName = "yingling render device";
    // Promises ImGui that m_lists applies each command's vertex offset, which lets one list pass
    // 65,536 vertices with 16-bit indices.
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    m_lists.setFontAtlas(m_fonts.imguiAtlas());
}

UiRenderer::~UiRenderer() {
    // Runs before the members are destroyed, so the atlas in m_fonts is still alive while the
    // context lets go of it.
    ImGui::DestroyContext(m_context);
}

// Asks for each text at the size it will be drawn. drawLabel and drawInputField compute the same
// sizes from the same scale, so a change to one side has to be made on the other, or glyphs are
// baked at sizes nobody draws.
void UiRenderer::requireTexts(float scale) {
    Scene& scene = Engine::current().scene();
    // Walked in place, not gathered: this runs every frame.
    for (const auto& object : scene.objects()) {
        if (object->isDestroyed()) continue;
        object->forEachComponent<Label>(
            [&](const Label& label) { m_fonts.require(label.text, label.fontSize * scale); });
        object->forEachComponent<InputField>([&](const InputField& field) {
            const float size = inputFontSize(field) * scale;
            m_fonts.require(field.text, size);
            m_fonts.require(field.placeholder, size);
            // Only the focused field shows the composition, so only its size needs those glyphs.
            if (m_input && m_input->focused() == &field) m_fonts.require(m_input->composition(), size);
        });
    }
}

void UiRenderer::draw(int width, int height) {
    // Without a scene the profile overlay is left out as well.
    if (!Engine::exists() || !Engine::current().hasScene()) return;
    Scene& scene = Engine::current().scene();
    const UiLayout layout = UiLayout::of(scene, width, height);
    // ImGui's current context is global state, so it is selected again for each frame.
    ImGui::SetCurrentContext(m_context);
    requireTexts(layout.scale());
    requireProfileOverlay(m_fonts);
    // All texts are gathered first, so a frame rebuilds at most once, and before NewFrame, as
    // ImGui forbids atlas changes while a frame is open. The draw lists get the new atlas only if
    // the build succeeded.
    if (m_fonts.needsBuild() && m_fonts.build()) m_lists.setFontAtlas(m_fonts.imguiAtlas());
    // Both failures were logged when they happened; the frame goes without its UI.
    if (!m_lists.ready() || !m_fonts.imguiAtlas().IsBuilt()) return;

    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(static_cast<float>(width), static_cast<float>(height));
    io.DeltaTime = 1.0f / 60.0f;  // the UI keeps no time of its own
    ImGui::NewFrame();
    ImDrawList& list = *ImGui::GetBackgroundDrawList();
    // Under the scene's UI: a panel that opens covers the controls.
    if (m_touchShown && m_touchShown(scene)) drawTouchControls(list, width, height);
    // Looked up in the layout being drawn, so the highlight matches the rects of this frame.
    const GameObject* hovered = m_input ? m_input->hovered(layout) : nullptr;
    for (const UiElement& e : layout.elements()) drawElement(list, e, layout.scale(), hovered);
    drawProfileOverlay(list, m_fonts, width, height);
    ImGui::Render();
    // The draw data exists only after Render and stays valid until the next NewFrame.
    m_lists.draw(*ImGui::GetDrawData(), width, height);
}

// -----------------------------------------------------------------------------------------------------------
// [SECTION] Widgets

void UiRenderer::drawElement(ImDrawList& list, const UiElement& e, float scale, const GameObject* hovered) {
    // Within one element the image lies at the bottom, then slider, label and input field.
    // Children come later in the layout and so cover all of these.
    if (e.image) {
        Color c = e.image->color;
        float shade = 1.0f;
        // The tint works on the image's colour, so a button without an enabled image shows no
        // press or hover. Being off wins over pressed, and pressed over hovered.
        if (e.button) {
            // The usual colour tint of a button: dimmer pressed, brighter under the mouse, faded when off.
            if (!e.button->interactable)
                c.a *= 0.5f;
            else if (m_input && m_input->pressed(e.button))
                shade = 0.78f;
            else if (hovered == e.object)
                shade = 1.15f;
        }
        const std::string& picture = e.image->picture;
        const Color tinted(c.r * shade, c.g * shade, c.b * shade, c.a);
        // Height of one line of the label in frame pixels, or 0 when there is no text.
        const float textLine =
            e.label && !e.label->text.empty() ? e.label->fontSize * scale * kLineSpacing : 0.0f;
        // An empty name goes straight to the plain rect. A name that fails to draw does too, and
        // is logged once per renderer because only its first insert into the set succeeds.
        if (picture.empty() || !drawPicture(list, picture, e.rect, tinted, textLine)) {
            if (!picture.empty() && m_unknownPictures.insert(picture).second)
                Log::warning("UI: no picture named \"" + picture + "\" (" + e.object->path() +
                             "); drawn as a plain rect");
            list.AddRectFilled(vec(e.rect.min), vec(e.rect.max), imguiColour(tinted));
        }
    }
    if (e.slider) drawSlider(list, e);
    if (e.label) drawLabel(list, e, scale);
    if (e.input) drawInputField(list, e, scale);
}

void UiRenderer::drawLabel(ImDrawList& list, const UiElement& e, float scale) {
    const Label& label = *e.label;
    if (label.text.empty()) return;
    const float size = label.fontSize * scale;
    const ImFont* font = m_fonts.fontFor(size);
    // Without a font the label is skipped, plate included.
    if (!font) return;
    // A named picture can set aside its own part of the rect for text; plate and text both use
    // that area so they stay together.
    const ScreenRect area =
        e.image && !e.image->picture.empty() ? pictureTextArea(e.image->picture, e.rect) : e.rect;
    if (label.plate.a > 0.0f) drawPlate(list, *font, size, label, area);
    drawText(list, *font, size, label.text, area, label.alignment, imguiColour(label.color));
}

void UiRenderer::drawSlider(ImDrawList& list, const UiElement& e) {
    const ScreenRect& r = e.rect;
    float x0, x1;
    // Taken from UiInput so that the drawn handle follows the same travel that the input side
    // defines.
    UiInput::sliderTravel(r, x0, x1);
    const float value = e.slider->value();
    // With travel from 100 to 300, a value of 0.25 puts the handle's centre at 150.
    const float handleX = x0 + (x1 - x0) * value;
    const float cy = r.center().y;
    // Half the bar's thickness, used as its corner radius too, which rounds the ends fully. A rect
    // 40 high gives a bar 12.8 thick and a handle of radius 16.8.
    const float track = std::max(2.0f, r.size().y * 0.16f);
    const float handle = std::max(4.0f, r.size().y * 0.42f);
    list.AddRectFilled(ImVec2(r.min.x, cy - track), ImVec2(r.max.x, cy + track),
                       imguiColour({0.2f, 0.23f, 0.3f, 0.9f}), track);
    // The filled part starts at the rect's edge rather than at x0; its right end is hidden under
    // the handle, which is drawn afterwards.
    list.AddRectFilled(ImVec2(r.min.x, cy - track), ImVec2(handleX, cy + track),
                       imguiColour({0.55f, 0.76f, 1.0f, 1.0f}), track);
    list.AddCircleFilled(ImVec2(handleX, cy), handle, imguiColour({0.96f, 0.97f, 1.0f, 1.0f}));
    list.AddCircle(ImVec2(handleX, cy), handle, imguiColour({0.3f, 0.4f, 0.55f, 1.0f}), 0,
                   std::max(1.0f, handle * 0.12f));
}

void UiRenderer::drawInputField(ImDrawList& list, const UiElement& e, float scale) {
    const InputField& field = *e.input;
    const float size = inputFontSize(field) * scale;
    const ImFont* font = m_fonts.fontFor(size);
    if (!font) return;
    // Dark ink needs an image that is both fairly opaque and bright: opaque grey 0.9 gets it,
    // while the same grey at alpha 0.2, or no image at all, gets white.
    const bool lightBackground = e.image && e.image->color.a > 0.3f && luminance(e.image->color) > 0.55f;
    const Color ink = lightBackground ? Color(0.1f, 0.1f, 0.12f, 1.0f) : Color(1.0f, 1.0f, 1.0f, 1.0f);
    const bool focused = m_input && m_input->focused() == &field;
    const std::string composition = focused ? m_input->composition() : std::string();
    // The composition is joined on for display only; the field's own text stays as it is.
    const std::string shown = field.text + composition;

    const float pad = 10.0f * scale;
    const ScreenRect inner{e.rect.min + Vector2(pad, 0.0f), e.rect.max - Vector2(pad, 0.0f)};
    // Clips to the whole rect, not the padded one, and has to be matched by the PopClipRect at the
    // end, or later widgets would be clipped too.
    list.PushClipRect(vec(e.rect.min), vec(e.rect.max), true);
    const float y = std::round(e.rect.center().y - size * 0.5f);
    // Tests the joined text, so the placeholder disappears as soon as a composition begins, and
    // remains in a focused field that is still empty.
    if (shown.empty())
        list.AddText(font, size, ImVec2(inner.min.x, y), imguiColour(ink, 1.0f, 0.45f),
                     field.placeholder.data(), field.placeholder.data() + field.placeholder.size());
    // The huge maximum and zero wrap width measure a single unbroken line. A text 250 wide in an
    // inner width of 180 is then moved 70 to the left.
    const float textWidth =
        font->CalcTextSizeA(size, 1e9f, 0.0f, shown.data(), shown.data() + shown.size()).x;
    // A text longer than the field shows its end, where typing goes on.
    const float x = std::round(inner.min.x - std::max(0.0f, textWidth - inner.size().x));
    list.AddText(font, size, ImVec2(x, y), imguiColour(ink), shown.data(), shown.data() + shown.size());
    if (!composition.empty()) {
        // The underline marks only the uncommitted part, so it begins where the field's own text
        // ends.
        const float start =
            x +
            font->CalcTextSizeA(size, 1e9f, 0.0f, field.text.data(), field.text.data() + field.text.size()).x;
        list.AddLine(ImVec2(start, y + size * 1.05f), ImVec2(x + textWidth, y + size * 1.05f),
                     imguiColour(ink), std::max(1.0f, size * 0.06f));
    }
    // On for the first half of each second. This reads the engine's real-time clock, as ImGui's
    // fixed time step says nothing about real time.
    if (focused && std::fmod(Time::realtimeSinceStartup(), 1.0f) < 0.5f) {
        const float caretX = x + textWidth + 1.0f;
        list.AddLine(ImVec2(caretX, y), ImVec2(caretX, y + size), imguiColour(ink),
                     std::max(1.0f, size * 0.07f));
    }
    list.PopClipRect();
}

// -----------------------------------------------------------------------------------------------------------
// [SECTION] Touch controls

void UiRenderer::drawTouchControls(ImDrawList& list, int width, int height) {
    const TouchControls::Layout l = TouchControls::layout(width, height);
    const Color white(1.0f, 1.0f, 1.0f, 1.0f);
    const float line = std::max(1.5f, 3.0f * l.scale);

    // Without controls attached, everything is drawn in its resting state.
    const bool stick = m_controls && m_controls->stickHeld();
    list.AddCircleFilled(vec(l.stickCenter), l.stickRing, imguiColour(white, 1.0f, stick ? 0.16f : 0.1f), 64);
    list.AddCircle(vec(l.stickCenter), l.stickRing, imguiColour(white, 1.0f, 0.35f), 64, line);
    const Vector2 knob = l.stickCenter + (m_controls ? m_controls->knobOffset() : Vector2(0.0f));
    list.AddCircleFilled(vec(knob), l.knobRadius, imguiColour(white, 1.0f, stick ? 0.6f : 0.4f), 48);

    const bool jump = m_controls && m_controls->jumpHeld();
    list.AddCircleFilled(vec(l.jumpCenter), l.jumpRadius, imguiColour(white, 1.0f, jump ? 0.32f : 0.14f), 48);
    list.AddCircle(vec(l.jumpCenter), l.jumpRadius, imguiColour(white, 1.0f, 0.4f), 48, line);
    const float a = l.jumpRadius * 0.42f;
    // With y down, the smaller y of the middle point makes the chevron point up: for a radius of
    // 50, a is 21 and the tip sits 11.55 above the centre, the ends 9.45 below it.
    const ImVec2 chevron[3] = {ImVec2(l.jumpCenter.x - a, l.jumpCenter.y + a * 0.45f),
                               ImVec2(l.jumpCenter.x, l.jumpCenter.y - a * 0.55f),
                               ImVec2(l.jumpCenter.x + a, l.jumpCenter.y + a * 0.45f)};
    list.AddPolyline(chevron, 3, imguiColour(white, 1.0f, 0.75f), 0, line * 2.0f);

    // The look area is the whole right half; four faint arrows above the jump button say that it can be
    // dragged.
    const float alpha = m_controls && m_controls->looking() ? 0.4f : 0.16f;
    const float reach = l.lookHintReach, tip = 14.0f * l.scale;
    const Vector2 c = l.lookCenter;
    for (const Vector2 d : {Vector2(1, 0), Vector2(-1, 0), Vector2(0, 1), Vector2(0, -1)}) {
        // `side` is d turned by a quarter, so the two strokes run back from the tip at 45 degrees
        // to either side; for d = (1, 0) the arrow points right.
        const Vector2 p = c + d * reach, side(-d.y, d.x);
        const ImVec2 arrow[3] = {vec(p - d * tip + side * tip), vec(p), vec(p - d * tip - side * tip)};
        list.AddPolyline(arrow, 3, imguiColour(white, 1.0f, alpha), 0, line);
    }
}

void attachUserInterface(render::Renderer& renderer, std::function<bool(const Scene&)> touchControlsShown,
                         const UiInput* input, const TouchControls* controls) {
    // Shared ownership because std::function needs a copyable callable and UiRenderer cannot be
    // copied. The overlay keeps it alive, but input and controls are plain pointers that must
    // outlive the overlay.
    auto ui = std::make_shared<UiRenderer>();
    ui->setInput(input, controls);
    ui->setTouchControlsShown(std::move(touchControlsShown));
    renderer.setOverlay([ui](int width, int height) { ui->draw(width, height); });
}

}  // namespace engine::ui
