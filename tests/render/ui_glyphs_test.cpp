// Every text the game can show has a glyph of its own in the UI's atlas: the texts of the scenes' labels and
// fields, and every string literal of the game components (captions, messages, counters' prefixes),
// gathered from the files at test time so a new text is checked without anyone listing it here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/ui/font_atlas.h"

namespace yingling_test {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes as they are on disk, so UTF-8 text and line ends reach the patterns
// unchanged. A file that cannot be opened yields an empty string rather than an error, and so
// simply adds no texts.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The leading byte carries the length and the top bits, and each following byte carries six more.
// For example U+94A5 (钥) takes the three-byte branch: 0xE0 | 9, 0x80 | 0x12, 0x80 | 0x25, giving
// E9 92 A5.
void appendUtf8(std::string& out, unsigned c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// The escapes JSON and C++ string literals share, plus JSON's \uXXXX (surrogate pairs joined).
std::string unescape(const std::string& body) {
    std::string out;
    for (std::size_t i = 0; i < body.size(); ++i) {
        // A backslash that ends the body has nothing after it to escape, so it is copied like any
        // other character.
        if (body[i] != '\\' || i + 1 == body.size()) {
            out += body[i];
            continue;
        }
        const char e = body[++i];
        if (e == 'n') {
            out += '\n';
        } else if (e == 't') {
            out += '\t';
        } else if (e == 'u' && i + 4 < body.size()) {
            // Here i is on the 'u' and the condition above ensured four more characters; stoul
            // throws if they do not start with a hex digit.
            unsigned c = std::stoul(body.substr(i + 1, 4), nullptr, 16);
            i += 4;
            // Now i is on the last digit of the first escape, so a second one spans i + 1 to i +
            // 6, and all six must exist before its digits are read.
            if (c >= 0xD800 && c < 0xDC00 && i + 6 < body.size() && body[i + 1] == '\\' &&
                body[i + 2] == 'u') {
                const unsigned low = std::stoul(body.substr(i + 3, 4), nullptr, 16);
                // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
                // 0x1F600.
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                i += 6;
            }
            appendUtf8(out, c);
        } else {
            out += e;  // \" \\ \/ \'
        }
    }
    return out;
}

// The results are copies, so callers may pass a temporary as the text. Matches do not overlap: a
// closing quote is used up and cannot open the next literal.
std::vector<std::string> matches(const std::string& text, const std::regex& pattern, int group) {
    std::vector<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator();
         ++it)
        found.push_back(unescape((*it)[group].str()));
    return found;
}

// Label texts, field texts and placeholders of every scene, then the string literals of src/CS.
std::vector<std::string> gameTexts() {
    const fs::path root = YINGLING_SOURCE_DIR;
    // An escaped pair is consumed as a unit, so \" does not end the value. The raw string needs
    // its own delimiter because the pattern itself contains )".
    const std::regex sceneText(R"re("(text|placeholder)"\s*:\s*"((?:[^"\\]|\\.)*)")re");
    // Excluding the newline keeps a stray quote from pairing with one on a later line. Quoted
    // include paths and quotes within comments match as well, so their characters need glyphs too.
    const std::regex literal(R"re("((?:[^"\\\n]|\\.)*)")re");
    std::vector<std::string> texts;
    for (const auto& entry : fs::directory_iterator(root / "scenes"))
        if (entry.path().extension() == ".json")
            for (std::string& t : matches(readFile(entry.path()), sceneText, 2))
                texts.push_back(std::move(t));
    for (const auto& entry : fs::recursive_directory_iterator(root / "src/CS"))
        if (entry.path().extension() == ".cpp" || entry.path().extension() == ".h")
            for (std::string& t : matches(readFile(entry.path()), literal, 1)) texts.push_back(std::move(t));
    return texts;
}

// Each entry starts with a space so that the list reads on from the failure message.
std::string describe(const std::vector<char32_t>& codepoints) {
    std::string out;
    for (char32_t c : codepoints) {
        char name[16];
        std::snprintf(name, sizeof name, " U+%04X", unsigned(c));
        out += name;
    }
    return out;
}

TEST(UiGlyphs, EveryCaptionLabelAndMessageOfTheGameHasItsGlyphs) {
    const std::vector<std::string> texts = gameTexts();
    // Whole strings are compared. Without these three checks an empty or cut-off list would pass
    // the loop at the end unnoticed.
    auto has = [&](const std::string& t) { return std::find(texts.begin(), texts.end(), t) != texts.end(); };
    ASSERT_TRUE(has("萤铃")) << "the scenes' texts were not found";
    ASSERT_TRUE(has("谜语：六角花儿天上来，冬来春去不用栽，\n洁白无瑕轻轻落，大地一片白皑皑。（打一字）"))
        << "a scene text with an escape was not read whole";
    ASSERT_TRUE(has("-试着点击右下方的按钮，你可能会跳起来-")) << "the game's own literals were not found";

    engine::ui::FontAtlas atlas;
    ASSERT_TRUE(atlas.hasFont()) << "no CJK font from fontconfig (fonts-noto-cjk)";
    constexpr float kSize = 28.0f;
    // Everything is required before the one build, and looked up below at the same size, since
    // glyphs belong to a size.
    for (const std::string& t : texts) atlas.require(t, kSize);
    ASSERT_TRUE(atlas.build());
    for (const std::string& t : texts) {
        const std::vector<char32_t> missing = atlas.missingGlyphs(t, kSize);
        EXPECT_TRUE(missing.empty()) << "\"" << t << "\" would show boxes for" << describe(missing);
    }
}

TEST(UiGlyphs, ACodepointNoFontHasIsReportedMissing) {
    engine::ui::FontAtlas atlas;
    ASSERT_TRUE(atlas.hasFont());
    const std::string privateUse = "\xEE\x80\x80";  // U+E000
    atlas.require("雪" + privateUse, 30.0f);
    ASSERT_TRUE(atlas.build());
    // The list holds the private-use codepoint alone, so 雪 beside it was found.
    EXPECT_EQ(atlas.missingGlyphs("雪" + privateUse, 30.0f), std::vector<char32_t>{U'\uE000'});
    EXPECT_FALSE(atlas.hasGlyph(U'\U0001F600', 30.0f)) << "beyond the 16-bit glyph table: never drawn";
    EXPECT_FALSE(atlas.hasGlyph(U'萤', 30.0f)) << "only what was required is baked";
}

TEST(UiGlyphs, ATextSetLaterIsBakedAtTheNextBuild) {
    engine::ui::FontAtlas atlas;
    ASSERT_TRUE(atlas.hasFont());
    atlas.require("Light:3", 30.0f);
    ASSERT_TRUE(atlas.build());
    // The 4 was not in the first text, yet nothing new has to be baked for it.
    EXPECT_FALSE(atlas.require("Light:4", 30.0f)) << "digits are baked with every size";
    EXPECT_TRUE(atlas.require("获得钥匙*1", 30.0f));
    EXPECT_TRUE(atlas.needsBuild());
    // Requiring a text only queues it; its glyphs are there after the next build.
    EXPECT_FALSE(atlas.hasGlyph(U'钥', 30.0f));
    ASSERT_TRUE(atlas.build());
    EXPECT_TRUE(atlas.missingGlyphs("获得钥匙*1", 30.0f).empty());
    EXPECT_FALSE(atlas.hasGlyph(U'钥', 60.0f)) << "another size is another bake";
}

TEST(UiGlyphs, SizesShareBakesOnASteadyLadder) {
    using engine::ui::FontAtlas;
    for (float size : {8.0f, 13.0f, 28.0f, 55.0f, 110.0f, 165.0f}) {
        const float baked = FontAtlas::bakedSize(size);
        EXPECT_GE(baked, size) << "never drawn from a smaller bake";
        // For 28 the limit is ceil(32.2) + 1 = 34, so its bake must lie from 28 to 34.
        EXPECT_LE(baked, std::ceil(size * 1.15f) + 1.0f) << "at most a step larger";
        EXPECT_EQ(FontAtlas::bakedSize(baked), baked) << "a bake serves its own size";
    }
    EXPECT_EQ(FontAtlas::bakedSize(27.6f), FontAtlas::bakedSize(28.0f)) << "a small resize keeps the bake";
}

}  // namespace
}  // namespace yingling_test
