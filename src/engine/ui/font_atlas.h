#pragma once
// FontAtlas: the UI's glyphs, rasterised with FreeType from the CJK font that fontconfig finds ("Noto Sans
// CJK SC", fonts-noto-cjk). Only the glyphs of texts in use are baked: whoever draws says which texts it
// draws at which pixel size (require), and the atlas is built again when a new glyph turns up. Sizes are
// baked on a ladder of steps of 15 %, so a text is drawn from a bake at most that much larger than it and
// small changes of the window size reuse the same bakes.
//
// CPU only: the renderer uploads the atlas texture after each build.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

struct ImFont;
struct ImFontAtlas;

namespace engine::ui {

struct FontFile {
    std::string path;
    int index = 0;  // face within a collection (.ttc)
    std::string family;
};

class FontAtlas {
public:
    // Finds the font through fontconfig; without one (logged) every glyph is missing.
    FontAtlas();
    ~FontAtlas();
    FontAtlas(const FontAtlas&) = delete;
    FontAtlas& operator=(const FontAtlas&) = delete;

    bool hasFont() const { return !m_fontData.empty(); }
    const FontFile& font() const { return m_file; }

    // The size a text of `pixelSize` is drawn from.
    static float bakedSize(float pixelSize);

    // Notes that `text` is drawn at `pixelSize`. True when that needs glyphs not yet baked.
    bool require(std::string_view text, float pixelSize);
    bool needsBuild() const { return m_dirty; }
    // Bakes every glyph required so far. False (logged) when the font cannot be rasterised.
    bool build();
    std::uint64_t generation() const { return m_generation; }  // counts successful builds

    // Whether the built atlas draws `c` at `pixelSize` with a glyph of its own, not the missing-glyph box.
    bool hasGlyph(char32_t c, float pixelSize) const;
    // The codepoints of `text` (controls aside) that hasGlyph refuses.
    std::vector<char32_t> missingGlyphs(std::string_view text, float pixelSize) const;

    // For the renderer: the ImGui atlas and the baked font that serves `pixelSize` (null before a build).
    ImFontAtlas& imguiAtlas() { return *m_atlas; }
    ImFont* fontFor(float pixelSize) const;

private:
    FontFile m_file;
    std::vector<unsigned char> m_fontData;
    std::unique_ptr<ImFontAtlas> m_atlas;
    std::map<int, std::set<char32_t>> m_required;  // by baked size in pixels
    std::map<int, ImFont*> m_fonts;                // by baked size, after a build
    std::set<char32_t> m_reportedMissing;
    std::vector<std::vector<unsigned short>> m_ranges;  // kept alive for the atlas while it builds
    bool m_dirty = true;
    std::uint64_t m_generation = 0;
};

}  // namespace engine::ui
