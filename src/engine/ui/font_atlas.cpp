/*
 * Bakes the UI font at a ladder of pixel sizes, holding only the characters that texts have asked
 * for. The constructor finds the font file and reads it into memory; require() then records
 * characters per size, build() rasterises everything recorded into the ImGui atlas, and fontFor()
 * and hasGlyph() look up the result. The order matters: characters newly passed to require() are
 * not drawable until the next build(), which also replaces every earlier ImFont pointer.
 */
#include "engine/ui/font_atlas.h"

#include <fontconfig/fontconfig.h>
#include <imgui.h>
#include <imgui_freetype.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "engine/core/log.h"
#include "engine/ui/utf8.h"

namespace engine::ui {

static_assert(sizeof(ImWchar) == sizeof(unsigned short), "glyph ranges are kept as 16-bit codepoints");

namespace {

constexpr const char* kFamily = "Noto Sans CJK SC";
constexpr char32_t kProbe = U'萤';  // a glyph only a CJK font has
constexpr float kLadderBase = 8.0f;
constexpr float kLadderStep = 1.15f;
constexpr float kLargestBake = 256.0f;

// fontconfig answers with its closest match even when the family is missing, so the match is checked for
// Chinese coverage.
bool findFont(FontFile& file, std::string& problem) {
    if (!FcInit()) {
        problem = "fontconfig did not start";
        return false;
    }
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(kFamily));
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("zh-cn"));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) {
        problem = "fontconfig found no font at all";
        return false;
    }
    FcChar8* path = nullptr;
    FcChar8* family = nullptr;
    FcCharSet* charset = nullptr;
    int index = 0;
    const bool found = FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch;
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    if (FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch)
        file.family = reinterpret_cast<const char*>(family);
    const bool chinese = FcPatternGetCharSet(match, FC_CHARSET, 0, &charset) == FcResultMatch &&
                         FcCharSetHasChar(charset, kProbe);
    // The path string belongs to the match, so it is copied before FcPatternDestroy frees it.
    if (found) file.path = reinterpret_cast<const char*>(path);
    file.index = index;
    FcPatternDestroy(match);
    if (!found) {
        problem = "fontconfig's match has no file";
        return false;
    }
    if (!chinese) {
        problem = "fontconfig's closest match, " + file.family + " (" + file.path +
                  "), has no Chinese glyphs; install fonts-noto-cjk";
        return false;
    }
    return true;
}

std::string codepointName(char32_t c) {
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(c));
    return name;
}

}  // namespace

FontAtlas::FontAtlas() : m_atlas(std::make_unique<ImFontAtlas>()) {
    std::string problem;
    if (!findFont(m_file, problem)) {
        Log::error("UI font " + std::string(kFamily) + " not found: " + problem + "; texts show as boxes");
        return;
    }
    std::ifstream in(m_file.path, std::ios::binary);
    m_fontData.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) m_fontData.clear();
    if (m_fontData.empty()) Log::error("UI font " + m_file.path + " cannot be read; texts show as boxes");
}

FontAtlas::~FontAtlas() = default;

float FontAtlas::bakedSize(float pixelSize) {
    // The rungs are whole pixels, and each rung is its own bake.
    for (float exact = kLadderBase;; exact *= kLadderStep) {
        // Only the local copy is rounded, so errors don't build up: 8, 9.2, 10.58 give rungs 8, 9,
        // 11. A request for 20 passes 19 and takes 21; one for 240 passes 229, meets 263 and is
        // capped at 256.
        const float rung = std::round(exact);
        if (rung >= pixelSize || rung >= kLargestBake) return std::min(rung, kLargestBake);
    }
}

bool FontAtlas::require(std::string_view text, float pixelSize) {
    // The same rounding as in fontFor(), so close sizes share one glyph set and one bake.
    const int size = static_cast<int>(bakedSize(pixelSize));
    auto [it, fresh] = m_required.try_emplace(size);
    std::set<char32_t>& glyphs = it->second;
    bool added = fresh;
    if (fresh)  // digits and Latin letters come and go in counters and typed codes
        for (char32_t c = 0x20; c < 0x7F; ++c) glyphs.insert(c);
    for (std::size_t pos = 0; pos < text.size();) {
        const char32_t c = decodeUtf8(text, pos);
        // Control characters such as line breaks are skipped, and characters already recorded
        // leave the result false, so a repeated text asks for no rebuild.
        if (c >= 0x20 && glyphs.insert(c).second) added = true;
    }
    m_dirty = m_dirty || added;
    return added;
}

bool FontAtlas::build() {
    m_dirty = false;
    m_atlas->Clear();
    m_fonts.clear();
    m_ranges.clear();
    // With nothing required yet, this records printable ASCII at 28 pixels so there is a font to
    // bake.
    if (m_required.empty()) require("", 28.0f);
    m_atlas->FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
    m_atlas->FontBuilderFlags = ImGuiFreeTypeBuilderFlags_LightHinting;
    m_atlas->Flags |= ImFontAtlasFlags_NoPowerOfTwoHeight;
    std::vector<std::pair<int, ImFont*>> added;
    for (const auto& [size, glyphs] : m_required) {
        std::vector<unsigned short>& ranges = m_ranges.emplace_back();
        for (char32_t c : glyphs) {
            if (c > 0xFFFF) continue;  // beyond what ImGui's 16-bit glyph table holds: reported missing
            // The set is sorted, so neighbours merge into first-last pairs: 0x41, 0x42, 0x43, 0x50
            // become 0x41, 0x43, 0x50, 0x50, and the 0 below ends the list.
            if (!ranges.empty() && ranges.back() + 1u == c)
                ranges.back() = static_cast<unsigned short>(c);
            else
                ranges.insert(ranges.end(), {static_cast<unsigned short>(c), static_cast<unsigned short>(c)});
        }
        ranges.push_back(0);
        ImFontConfig config;
        config.SizePixels = static_cast<float>(size);
        // ImGui keeps this pointer instead of copying the ranges, which is why they live in
        // m_ranges and not in a local.
        config.GlyphRanges = ranges.data();
        config.OversampleH = config.OversampleV = 1;
        if (hasFont()) {
            config.FontData = m_fontData.data();
            config.FontDataSize = static_cast<int>(m_fontData.size());
            // Each size reads the same m_fontData buffer, so the atlas must not free it.
            config.FontDataOwnedByAtlas = false;
            config.FontNo = m_file.index;
            std::snprintf(config.Name, sizeof config.Name, "%s %dpx", m_file.family.c_str(), size);
            added.emplace_back(size, m_atlas->AddFont(&config));
        } else {
            added.emplace_back(size, m_atlas->AddFontDefault(&config));
        }
    }
    // After a failure m_fonts stays empty, so fontFor() returns null, and m_generation does not
    // move.
    if (!m_atlas->Build()) {
        Log::error("UI font " + m_file.path + ": FreeType could not rasterise the glyphs");
        m_atlas->Clear();
        return false;
    }
    for (const auto& [size, font] : added) m_fonts[size] = font;
    ++m_generation;

    // Each character is reported at most once in this object's life, even if it is missing at
    // several sizes or after later builds.
    std::string missing;
    for (const auto& [size, glyphs] : m_required)
        for (char32_t c : glyphs)
            if (!hasGlyph(c, static_cast<float>(size)) && m_reportedMissing.insert(c).second)
                missing += (missing.empty() ? "" : ", ") + codepointName(c);
    if (!missing.empty() && hasFont())
        Log::warning("UI font " + m_file.family + " has no glyph for " + missing + "; those show as boxes");
    return true;
}

ImFont* FontAtlas::fontFor(float pixelSize) const {
    const auto it = m_fonts.find(static_cast<int>(bakedSize(pixelSize)));
    return it == m_fonts.end() ? nullptr : it->second;
}

bool FontAtlas::hasGlyph(char32_t c, float pixelSize) const {
    const ImFont* font = fontFor(pixelSize);
    // FindGlyphNoFallback keeps the replacement box from counting as a glyph. The range check
    // comes before the cast, which would turn 0x1F600 into 0xF600.
    return font && c <= 0xFFFF && font->FindGlyphNoFallback(static_cast<ImWchar>(c)) != nullptr;
}

std::vector<char32_t> FontAtlas::missingGlyphs(std::string_view text, float pixelSize) const {
    std::vector<char32_t> missing;
    for (std::size_t pos = 0; pos < text.size();) {
        const char32_t c = decodeUtf8(text, pos);
        // A character that occurs twice is listed twice, and before the first build everything
        // from 0x20 up counts as missing.
        if (c >= 0x20 && !hasGlyph(c, pixelSize)) missing.push_back(c);
    }
    return missing;
}

}  // namespace engine::ui
