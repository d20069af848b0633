#pragma once
// Dear ImGui's draw lists drawn through the render API, so the UI runs on whatever device the renderer
// has: each command is an immediate-mode batch of triangles clipped to its rectangle, textured by the font
// atlas and blended over the bound target ("Hidden/UI").
#include <memory>

struct ImDrawData;
struct ImFontAtlas;

namespace engine {
class Material;
class Texture2D;
}  // namespace engine

namespace engine::ui {

class UiDrawLists {
public:
    UiDrawLists();
    ~UiDrawLists();

    // Uploads the atlas's pixels; again after each rebuild.
    void setFontAtlas(ImFontAtlas& atlas);
    // False when the UI shader is missing (logged once, when this was made).
    bool ready() const { return m_material != nullptr; }
    // Draws into the bound target of `width` x `height` pixels.
    void draw(const ImDrawData& data, int width, int height);

private:
    std::unique_ptr<Texture2D> m_font;
    std::unique_ptr<Material> m_material;
};

}  // namespace engine::ui
