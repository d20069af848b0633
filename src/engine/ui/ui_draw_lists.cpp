/*
 * Replays ImGui's finished geometry through the engine's immediate-mode calls. The constructor
 * makes the material, setFontAtlas supplies the texture it samples, and draw does nothing until
 * both exist. Within draw, each command gets its own scissor rectangle and triangle batch, with
 * positions converted from ImGui's pixels to clip space.
 */
#include "engine/ui/ui_draw_lists.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/log.h"
#include "engine/render/graphics.h"
#include "engine/render/material.h"
#include "engine/render/shader.h"
#include "engine/render/texture.h"

namespace engine::ui {

UiDrawLists::UiDrawLists() {
    Shader* shader = Shader::find("Hidden/UI");
    if (!shader) {
        Log::error("Missing shader Hidden/UI: the UI is not drawn");
        return;
    }
    m_material = std::make_unique<Material>(shader);
}

// Defined here because the header only forward-declares Material and Texture2D, and unique_ptr
// needs the complete types to delete them.
UiDrawLists::~UiDrawLists() = default;

void UiDrawLists::setFontAtlas(ImFontAtlas& atlas) {
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    atlas.GetTexDataAsRGBA32(&pixels, &width, &height);
    // Without usable pixels the previous texture stays in place.
    if (!pixels || width <= 0 || height <= 0) return;
    std::vector<Color> texels(static_cast<std::size_t>(width) * height);
    for (std::size_t i = 0; i < texels.size(); ++i)
        texels[i] = Color(pixels[i * 4] / 255.0f, pixels[i * 4 + 1] / 255.0f, pixels[i * 4 + 2] / 255.0f,
                          pixels[i * 4 + 3] / 255.0f);
    // Rows go up as ImGui lays them out: its v = 0 is the texture's first row.
    m_font = std::make_unique<Texture2D>(width, height, TextureFormat::RGBA8, false, true);
    m_font->setName("UI font atlas");
    m_font->setFilterMode(FilterMode::Bilinear);
    m_font->setWrapMode(WrapMode::Clamp);
    m_font->setPixels(texels);
    m_font->apply(false, true);
    // Replacing m_font destroyed the previous texture, so the material has to be pointed at the
    // new one after every upload.
    if (m_material) m_material->setTexture("_MainTex", m_font.get());
}

void UiDrawLists::draw(const ImDrawData& data, int width, int height) {
    if (!m_material || !m_font || width <= 0 || height <= 0) return;
    const ImVec2 origin = data.DisplayPos;
    // Pixels per axis map to -1..1: with a width of 1920, x = 0 gives -1, 960 gives 0 and 1920
    // gives 1. The y axis is negated at the vertex, as ImGui counts downwards.
    const float sx = 2.0f / width, sy = 2.0f / height;
    m_material->setPass(0);
    for (int l = 0; l < data.CmdListsCount; ++l) {
        const ImDrawList& list = *data.CmdLists[l];
        for (const ImDrawCmd& cmd : list.CmdBuffer) {
            if (cmd.UserCallback || cmd.ElemCount == 0) continue;
            // ImGui's rectangle runs down from the top; the target's rows run up from the bottom.
            const int x0 = std::max(0, static_cast<int>(std::floor(cmd.ClipRect.x - origin.x)));
            const int y0 = std::max(0, static_cast<int>(std::floor(cmd.ClipRect.y - origin.y)));
            // Starts are floored and ends are ceiled, so partly covered pixels stay inside: 10.4
            // to 20.2 becomes 10 to 21.
            const int x1 = std::min(width, static_cast<int>(std::ceil(cmd.ClipRect.z - origin.x)));
            const int y1 = std::min(height, static_cast<int>(std::ceil(cmd.ClipRect.w - origin.y)));
            if (x1 <= x0 || y1 <= y0) continue;
            // The rectangle's lower edge becomes its first row: in a target 1080 high, y from 100
            // to 300 starts at row 780 and is 200 high.
            Graphics::setScissor(x0, height - y1, x1 - x0, y1 - y0);
            Immediate::begin(Immediate::Mode::Triangles);
            // Indices count from the command's own VtxOffset, which lets one list hold more
            // vertices than a 16-bit index can reach.
            for (unsigned i = 0; i < cmd.ElemCount; ++i) {
                const ImDrawVert& v =
                    list.VtxBuffer[static_cast<int>(cmd.VtxOffset + list.IdxBuffer[cmd.IdxOffset + i])];
                const ImU32 c = v.col;
                Immediate::color(Color(
                    ((c >> IM_COL32_R_SHIFT) & 0xFF) / 255.0f, ((c >> IM_COL32_G_SHIFT) & 0xFF) / 255.0f,
                    ((c >> IM_COL32_B_SHIFT) & 0xFF) / 255.0f, ((c >> IM_COL32_A_SHIFT) & 0xFF) / 255.0f));
                Immediate::texCoord2(v.uv.x, v.uv.y);
                Immediate::vertex3((v.pos.x - origin.x) * sx - 1.0f, 1.0f - (v.pos.y - origin.y) * sy, 0.0f);
            }
            Immediate::end();
        }
    }
    // Keeps the last command's rectangle from carrying over into later drawing.
    Graphics::setScissor(0, 0, 0, 0);
}

}  // namespace engine::ui
