#pragma once
// UiRenderer: draws the current scene's shown widgets, and the touch controls where the app says there is a
// player, through Dear ImGui over the rendered frame. Glyphs come from the texts the scene holds, whether
// shown or not, plus whatever scripts set at run time: a text with a glyph not yet baked rebuilds the atlas
// before the frame draws it.
//
// Lives inside the renderer's overlay and draws through the render API, on the renderer's device.
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "engine/ui/font_atlas.h"
#include "engine/ui/ui_draw_lists.h"

struct ImGuiContext;
struct ImDrawList;

namespace engine {
class GameObject;
class Scene;
}  // namespace engine
namespace engine::render {
class Renderer;
}

namespace engine::ui {

class TouchControls;
class UiInput;
class UiLayout;
struct UiElement;

class UiRenderer {
public:
    UiRenderer();
    ~UiRenderer();
    UiRenderer(const UiRenderer&) = delete;
    UiRenderer& operator=(const UiRenderer&) = delete;

    // What the drawing shows of the pointers and the keyboard focus; both optional, kept by the caller
    // for as long as this draws.
    void setInput(const UiInput* input, const TouchControls* controls) {
        m_input = input;
        m_controls = controls;
    }
    // Whether a frame of a scene shows the touch controls (the app's answer: it has a player to move);
    // without an answer they are never drawn.
    void setTouchControlsShown(std::function<bool(const Scene&)> shown) { m_touchShown = std::move(shown); }

    // Draws into the bound target, `width` x `height` pixels.
    void draw(int width, int height);

    FontAtlas& fonts() { return m_fonts; }

private:
    void requireTexts(float scale);
    // `hovered`: the widget under the mouse this frame, found once for all the buttons.
    void drawElement(ImDrawList& list, const UiElement& e, float scale, const GameObject* hovered);
    void drawLabel(ImDrawList& list, const UiElement& e, float scale);
    void drawSlider(ImDrawList& list, const UiElement& e);
    void drawInputField(ImDrawList& list, const UiElement& e, float scale);
    void drawTouchControls(ImDrawList& list, int width, int height);

    FontAtlas m_fonts;
    ImGuiContext* m_context = nullptr;
    UiDrawLists m_lists;
    const UiInput* m_input = nullptr;
    const TouchControls* m_controls = nullptr;
    std::function<bool(const Scene&)> m_touchShown;
    std::set<std::string> m_unknownPictures;
};

// Draws the UI over every frame of `renderer` from now on, the touch controls where `touchControlsShown`
// says so.
void attachUserInterface(render::Renderer& renderer, std::function<bool(const Scene&)> touchControlsShown,
                         const UiInput* input = nullptr, const TouchControls* controls = nullptr);

}  // namespace engine::ui
