/*
 * Turns the text of a shader or compute file into a `ShaderFile`, and later turns one stage of it
 * into complete GLSL. Parsing goes line by line, and the pass or subshader opened last decides
 * where each following directive is stored. Assembly puts the version line and defines first, then
 * the shared block, then the pass block, expanding includes recursively as it goes. Every expanded
 * piece gets a source number in `AssembledStage::sources` and `#line` marks that use it.
 * `locateMessage` reads those numbers back out of a compiler message, so it needs the `sources`
 * list of the same assembly.
 */
#include "engine/render/shader_source.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/io/data_root.h"
#include "engine/render/property_id.h"

namespace engine::render {
namespace {

std::vector<std::string> words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// Used on directive lines only; lines inside a glsl block keep their comments. The cut is at the
// first `//` wherever it stands, so no directive value can contain one.
std::string stripComment(const std::string& line) {
    const auto at = line.find("//");
    return at == std::string::npos ? line : line.substr(0, at);
}

// The value a state word names in `table`, if it names one.
template <class Value>
std::optional<Value> lookup(const std::map<std::string, Value>& table, const std::string& w) {
    const auto found = table.find(w);
    // An unknown word is not an error here. The caller gets nothing back and words the message
    // itself, with the directive or key it was reading.
    if (found == table.end()) return std::nullopt;
    return found->second;
}

std::optional<CompareFunc> compareOf(const std::string& w) {
    static const std::map<std::string, CompareFunc> table = {
        {"never", CompareFunc::Never},     {"less", CompareFunc::Less},
        {"equal", CompareFunc::Equal},     {"lequal", CompareFunc::LEqual},
        {"greater", CompareFunc::Greater}, {"notequal", CompareFunc::NotEqual},
        {"gequal", CompareFunc::GEqual},   {"always", CompareFunc::Always}};
    return lookup(table, w);
}

std::optional<BlendFactor> blendOf(const std::string& w) {
    static const std::map<std::string, BlendFactor> table = {
        {"zero", BlendFactor::Zero},         {"one", BlendFactor::One},
        {"srccolor", BlendFactor::SrcColor}, {"oneminussrccolor", BlendFactor::OneMinusSrcColor},
        {"srcalpha", BlendFactor::SrcAlpha}, {"oneminussrcalpha", BlendFactor::OneMinusSrcAlpha},
        {"dstcolor", BlendFactor::DstColor}, {"oneminusdstcolor", BlendFactor::OneMinusDstColor},
        {"dstalpha", BlendFactor::DstAlpha}, {"oneminusdstalpha", BlendFactor::OneMinusDstAlpha}};
    return lookup(table, w);
}

std::optional<StencilOp> stencilOpOf(const std::string& w) {
    static const std::map<std::string, StencilOp> table = {
        {"keep", StencilOp::Keep},         {"zero", StencilOp::Zero},        {"replace", StencilOp::Replace},
        {"incrsat", StencilOp::IncrSat},   {"decrsat", StencilOp::DecrSat},  {"invert", StencilOp::Invert},
        {"incrwrap", StencilOp::IncrWrap}, {"decrwrap", StencilOp::DecrWrap}};
    return lookup(table, w);
}

// "stencil" followed by key and value pairs: ref, readmask and writemask (0 to 255), and comp, pass, fail
// and zfail for both faces, or for one with "front" or "back" after the key (compback, zfailfront, ...).
// Empty on success, else what is wrong.
std::string parseStencil(const std::vector<std::string>& w, StencilState& s) {
    // The directive word plus complete pairs gives an odd count: `stencil ref 1 comp equal` has 5
    // words. Once this has passed, `w[i + 1]` below is in range.
    if (w.size() < 3 || w.size() % 2 == 0) return "'stencil' takes pairs of a key and a value";
    s.enabled = true;
    for (std::size_t i = 1; i < w.size(); i += 2) {
        const std::string& key = w[i];
        const std::string& value = w[i + 1];
        if (key == "ref" || key == "readmask" || key == "writemask") {
            // -1 stands for "not a number". `stoi` throws on `abc` and leaves it at -1, while
            // `12x` parses as 12 with 2 of 3 characters used and is set back to -1. The range
            // check then rejects both, along with real negatives.
            int n = -1;
            try {
                std::size_t used = 0;
                n = std::stoi(value, &used);
                if (used != value.size()) n = -1;
            } catch (const std::exception&) {
            }
            if (n < 0 || n > 255) return "stencil " + key + " '" + value + "' is not a number from 0 to 255";
            (key == "ref"        ? s.reference
             : key == "readmask" ? s.readMask
                                 : s.writeMask) = static_cast<std::uint8_t>(n);
            continue;
        }
        std::string what = key;
        // Without a suffix a key sets both faces. `compback` loses 4 characters, becomes `comp`
        // and sets the back face only; `zfailfront` loses 5 and becomes `zfail`. Pairs apply from
        // left to right, so a later `compback` overrides the back half of an earlier `comp`.
        std::vector<StencilFace*> faces = {&s.front, &s.back};
        if (what.ends_with("front")) {
            what.resize(what.size() - 5);
            faces = {&s.front};
        } else if (what.ends_with("back")) {
            what.resize(what.size() - 4);
            faces = {&s.back};
        }
        if (what == "comp") {
            auto f = compareOf(value);
            if (!f) return "unknown stencil test '" + value + "'";
            for (StencilFace* face : faces) face->test = *f;
            continue;
        }
        auto op = stencilOpOf(value);
        // The key is checked before the looked-up operation, so a misspelt key is reported as such
        // even when its value is unknown too.
        if (what != "pass" && what != "fail" && what != "zfail") return "unknown stencil key '" + key + "'";
        if (!op) return "unknown stencil operation '" + value + "'";
        for (StencilFace* face : faces)
            (what == "pass" ? face->pass : what == "fail" ? face->fail : face->depthFail) = *op;
    }
    return {};
}

std::string readFile(const std::string& path, bool& ok) {
    std::ifstream in(path, std::ios::binary);
    // Taken right after opening, so an empty file still counts as read and gives an empty string.
    ok = static_cast<bool>(in);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

std::optional<ShaderFile> parseShaderFile(const std::string& path, const std::string& text,
                                          std::string& error) {
    ShaderFile file;
    file.path = path;
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    // Both point into vectors that grow during the parse, and growth may move the elements. Each
    // is therefore set again right after the `emplace_back` that could move its target, and a new
    // subshader clears `pass`.
    SubShaderSource* sub = nullptr;
    ShaderPassSource* pass = nullptr;
    // Captures `lineNo` by reference, so the message names the line being read at the time of the
    // call. The returned `nullopt` converts to the empty result, which lets every check be a
    // single `return fail(...)`.
    auto fail = [&](const std::string& message) {
        error = path + ":" + std::to_string(lineNo) + ": " + message;
        return std::nullopt;
    };
    // Opens a subshader on demand, so a file without a `subshader` line still gets one for its
    // first tags or pass.
    auto currentSub = [&]() -> SubShaderSource& {
        if (!sub) {
            file.subshaders.emplace_back();
            sub = &file.subshaders.back();
        }
        return *sub;
    };
    while (std::getline(in, line)) {
        ++lineNo;
        // `readFile` opens in binary mode, so files with Windows line ends keep their `\r` and it
        // is dropped here.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::vector<std::string> w = words(stripComment(line));
        if (w.empty()) continue;
        const std::string& d = w[0];
        if (d == "shader" || d == "compute") {
            if (w.size() < 2) return fail("'" + d + "' needs a name");
            file.name = w[1];
            file.compute = d == "compute";
        } else if (d == "subshader") {
            if (file.compute) return fail("a compute file has no subshaders");
            file.subshaders.emplace_back();
            sub = &file.subshaders.back();
            pass = nullptr;
        } else if (d == "tags") {
            // Tags belong to the open pass if there is one, otherwise to the subshader. Subshader
            // tags must therefore come before its first `pass` line.
            auto& tags = pass ? pass->tags : currentSub().tags;
            for (std::size_t i = 1; i < w.size(); ++i) {
                const auto eq = w[i].find('=');
                if (eq == std::string::npos) return fail("tag '" + w[i] + "' is not Name=Value");
                // Splits at the first `=`, so `Queue=Geometry` stores `Geometry` under `Queue` and
                // a value may itself contain `=`. A repeated name keeps the last value.
                tags[w[i].substr(0, eq)] = w[i].substr(eq + 1);
            }
        } else if (d == "pass") {
            if (file.compute) return fail("a compute file has kernels, not passes");
            // `currentSub()` has to run first, since it makes `sub` non-null for the next line.
            currentSub().passes.emplace_back();
            pass = &sub->passes.back();
            pass->name = w.size() > 1 ? w[1] : "";
        } else if (d == "kernel") {
            if (!file.compute) return fail("'kernel' belongs in a compute file");
            if (w.size() < 2) return fail("'kernel' needs a name");
            file.kernels.push_back(w[1]);
        } else if (d == "default") {
            // Counts the directive and the name too: 3 words are one value, 6 words are four.
            if (w.size() < 3 || w.size() > 6)
                return fail("'default' takes a name and 1 to 4 numbers, white or black");
            PropertyDefault def;
            def.name = w[1];
            if (w[2] == "white" || w[2] == "black") {
                if (w.size() != 3) return fail("a texture default is one word");
                def.texture = w[2];
            } else {
                for (std::size_t i = 2; i < w.size(); ++i) {
                    try {
                        std::size_t used = 0;
                        def.values.push_back(std::stof(w[i], &used));
                        // Thrown to reach the handler just below, so `1.5x` gets the same message
                        // as a word that is no number at all.
                        if (used != w[i].size()) throw std::invalid_argument(w[i]);
                    } catch (const std::exception&) {
                        return fail("'" + w[i] + "' is not a number");
                    }
                }
            }
            file.defaults.push_back(std::move(def));
        } else if (d == "multi_compile") {
            if (w.size() < 2) return fail("'multi_compile' needs keywords");
            // A set before the first pass goes to the file, a set after a `pass` line to that pass
            // alone.
            auto& sets = pass ? pass->keywordSets : file.keywordSets;
            sets.emplace_back(w.begin() + 1, w.end());
        } else if (d == "texture_keyword") {
            if (!pass) return fail("'texture_keyword' outside a pass");
            if (w.size() != 3) return fail("'texture_keyword' takes a keyword and a texture property");
            // A set of two choices, which `chooseVariant` resolves to index 1 when the keyword is
            // on and index 0 otherwise. The pair stored next ties the keyword to the property id
            // of its texture.
            pass->keywordSets.push_back({"_", w[1]});
            pass->textureKeywords.emplace_back(w[1], propertyId(w[2]));
        } else if (d == "cull" || d == "ztest" || d == "zwrite" || d == "blend" || d == "colormask") {
            if (!pass) return fail("'" + d + "' outside a pass");
            if (w.size() < 2) return fail("'" + d + "' needs a value");
            RenderState& s = pass->state;
            if (d == "cull") {
                if (w[1] == "back")
                    s.cull = CullMode::Back;
                else if (w[1] == "front")
                    s.cull = CullMode::Front;
                else if (w[1] == "off")
                    s.cull = CullMode::Off;
                else
                    return fail("unknown cull mode '" + w[1] + "'");
            } else if (d == "ztest") {
                auto f = compareOf(w[1]);
                if (!f) return fail("unknown depth test '" + w[1] + "'");
                s.depthTest = *f;
            } else if (d == "zwrite") {
                if (w[1] != "on" && w[1] != "off") return fail("zwrite is on or off");
                s.depthWrite = w[1] == "on";
            } else if (d == "colormask") {
                s.colorWrite = w[1] != "0";
            } else if (w[1] == "off") {
                s.blend = false;
            } else {
                if (w.size() != 3 && w.size() != 5) return fail("blend takes two or four factors");
                std::optional<BlendFactor> f[4];
                // Word `i` fills slot `i - 1`. With two factors, slots 2 and 3 stay empty and must
                // not be dereferenced, which the size tests below ensure.
                for (std::size_t i = 1; i < w.size(); ++i)
                    if (!(f[i - 1] = blendOf(w[i]))) return fail("unknown blend factor '" + w[i] + "'");
                s.blend = true;
                s.srcColor = *f[0];
                s.dstColor = *f[1];
                // Two factors serve colour and alpha alike: `blend srcalpha oneminussrcalpha` uses
                // the same pair for both. Five words mean alpha has its own pair.
                s.srcAlpha = w.size() == 5 ? *f[2] : *f[0];
                s.dstAlpha = w.size() == 5 ? *f[3] : *f[1];
            }
        } else if (d == "stencil") {
            if (!pass) return fail("'stencil' outside a pass");
            // Writes straight into the pass state, so a second `stencil` line adds to the first. A
            // failure may leave the state half set, which does not matter because the whole file
            // is then dropped.
            if (std::string wrong = parseStencil(w, pass->state.stencil); !wrong.empty()) return fail(wrong);
        } else if (d == "glsl") {
            GlslBlock& block = pass ? pass->glsl : file.shared;
            if (!block.text.empty()) return fail("a second glsl block in the same place");
            block.firstLine = lineNo + 1;
            bool closed = false;
            // Reads from the same stream as the outer loop, which then carries on after `endglsl`.
            // `lineNo` has to be counted here as well, or later errors would point too high in the
            // file.
            while (std::getline(in, line)) {
                ++lineNo;
                if (!line.empty() && line.back() == '\r') line.pop_back();
                // Compared as words, so `endglsl` may be indented but must stand alone on its
                // line.
                if (words(line) == std::vector<std::string>{"endglsl"}) {
                    closed = true;
                    break;
                }
                block.text += line;
                block.text += '\n';
            }
            if (!closed) return fail("glsl block without endglsl");
        } else {
            return fail("unknown directive '" + d + "'");
        }
    }
    if (file.name.empty()) {
        // A missing name belongs to no particular line, so the message points at the top of the
        // file.
        lineNo = 1;
        return fail("no 'shader' or 'compute' name line");
    }
    if (file.compute && file.kernels.empty()) return fail("a compute file needs at least one kernel");
    if (!file.compute) {
        bool anyPass = false;
        // One pass in any subshader is enough; the others may be empty.
        for (const auto& s : file.subshaders) anyPass = anyPass || !s.passes.empty();
        if (!anyPass) return fail("a shader needs at least one pass");
    }
    return file;
}

std::optional<ShaderFile> loadShaderFile(const std::string& path, std::string& error) {
    bool ok = false;
    const std::string text = readFile(path, ok);
    if (!ok) {
        error = path + ":1: cannot read the file";
        return std::nullopt;
    }
    return parseShaderFile(path, text, error);
}

namespace {

// The file named by a line `#include "name"`, or nothing for any other line.
std::string includedName(const std::string& line) {
    std::size_t i = line.find_first_not_of(" \t");
    if (i == std::string::npos || line[i] != '#') return {};
    // Blanks are allowed between `#` and `include`, as in the GLSL preprocessor's own directives.
    i = line.find_first_not_of(" \t", i + 1);
    if (i == std::string::npos || line.compare(i, 7, "include") != 0) return {};
    const std::size_t open = line.find('"', i + 7);
    const std::size_t close = open == std::string::npos ? open : line.find('"', open + 1);
    // The opening quote must be the first thing after `include`. A missing quote leaves `close` at
    // `npos` and ends here too, and the line then passes through as ordinary text.
    if (close == std::string::npos || line.find_first_not_of(" \t", i + 7) != open) return {};
    if (line.find_first_not_of(" \t\r", close + 1) != std::string::npos) return {};
    return line.substr(open + 1, close - open - 1);
}

// Expands #include lines, marking every change of file with #line so messages point at the right place.
bool appendExpanded(const std::string& text, int firstLine, const std::string& file, AssembledStage& out,
                    int depth) {
    // A file gets a new number each time it is expanded, even if it was included before. Contents
    // are pasted again each time, so repeated includes rely on guards in the GLSL itself.
    const int sourceIndex = static_cast<int>(out.sources.size());
    out.sources.push_back(file);
    out.text += "#line " + std::to_string(firstLine) + " " + std::to_string(sourceIndex) + "\n";
    std::istringstream in(text);
    std::string line;
    int lineNo = firstLine - 1;
    while (std::getline(in, line)) {
        ++lineNo;
        // Looks at the line alone and knows nothing of `#if`, so an include in a branch that is
        // switched off must still resolve.
        const std::string included = includedName(line);
        if (included.empty()) {
            out.text += line;
            out.text += '\n';
            continue;
        }
        // The file's own block is depth 0 and each include adds one. This also ends the recursion
        // when a file includes itself.
        if (depth > 8) {
            out.error = file + ":" + std::to_string(lineNo) + ": includes nest too deeply";
            return false;
        }
        namespace fs = std::filesystem;
        const fs::path here = fs::path(file).parent_path();
        fs::path found;
        const fs::path shaders = dataPath("shaders");
        // The first existing candidate wins, so a file beside the including one hides a file of
        // the same name in the data root.
        for (const fs::path& candidate :
             {here / included, here / "include" / included, here.parent_path() / "include" / included,
              shaders / "include" / included, shaders / included})
            if (fs::exists(candidate)) {
                found = candidate;
                break;
            }
        bool ok = false;
        // When nothing was found `ok` stays false, so a missing and an unreadable include end in
        // the same error.
        const std::string content = found.empty() ? std::string() : readFile(found.string(), ok);
        if (!ok) {
            out.error = file + ":" + std::to_string(lineNo) + ": cannot include \"" + included + "\"";
            return false;
        }
        if (!appendExpanded(content, 1, found.lexically_normal().string(), out, depth + 1)) return false;
        out.text += "#line " + std::to_string(lineNo + 1) + " " + std::to_string(sourceIndex) + "\n";
    }
    return true;
}

}  // namespace

AssembledStage assembleStage(const ShaderFile& file, const ShaderPassSource* pass, ShaderStage stage,
                             const std::vector<std::string>& keywords, const std::string& kernel,
                             GlslProfile profile) {
    AssembledStage out;
    // GLSL wants `#version` ahead of everything but comments and blanks, so nothing may be added
    // to the text before this.
    out.text = profile == GlslProfile::Desktop450 ? "#version 450 core\n#define SHADER_API_DESKTOP 1\n"
                                                  : "#version 310 es\n#define SHADER_API_GLES 1\n";
    // Precision statements are required by ES and accepted (without effect) by desktop GLSL.
    out.text +=
        "precision highp float;\nprecision highp int;\nprecision highp sampler2D;\n"
        "precision highp sampler3D;\nprecision highp sampler2DShadow;\nprecision highp image2D;\n"
        "precision highp image3D;\n";
    switch (stage) {
        case ShaderStage::Vertex:
            out.text += "#define VERTEX 1\n";
            break;
        case ShaderStage::Fragment:
            out.text += "#define FRAGMENT 1\n";
            break;
        case ShaderStage::Compute:
            out.text += "#define COMPUTE 1\n#define KERNEL_" + kernel + " 1\n";
            break;
    }
    // Each entry becomes a define as it stands. `chooseVariant` has already left out the `_`
    // entries.
    for (const std::string& k : keywords) out.text += "#define " + k + " 1\n";
    // Shared code goes first so that the pass can use its declarations. If expansion fails the
    // result comes back with partial text, so `error` must be looked at before `text` is used.
    if (!file.shared.text.empty() &&
        !appendExpanded(file.shared.text, file.shared.firstLine, file.path, out, 0))
        return out;
    // The return value can be ignored, because a failure is already recorded in `out.error`.
    if (pass) appendExpanded(pass->glsl.text, pass->glsl.firstLine, file.path, out, 0);
    return out;
}

std::string locateMessage(const std::string& message, const std::vector<std::string>& sources,
                          const std::string& fallbackFile) {
    // Drivers write "S:L(C): text" (Mesa) or "ERROR: S:L: text" (glslang): source number, line, column.
    auto isDigit = [&](std::size_t at) {
        // The bounds test lets `digitsEnd` stop at the end of the message. The cast is needed
        // because `isdigit` is undefined for negative `char` values.
        return at < message.size() && std::isdigit(static_cast<unsigned char>(message[at]));
    };
    auto digitsEnd = [&](std::size_t at) {
        while (isDigit(at)) ++at;
        return at;
    };
    for (std::size_t i = 0; i < message.size(); ++i) {
        // Tries only the start of each run of digits, so the tail of a longer number is not taken
        // for a source number.
        if (!isDigit(i) || (i > 0 && isDigit(i - 1))) continue;
        const std::size_t sourceEnd = digitsEnd(i);
        if (sourceEnd >= message.size() || message[sourceEnd] != ':' || !isDigit(sourceEnd + 1)) continue;
        const std::size_t lineEnd = digitsEnd(sourceEnd + 1);
        // In `0:12(5): error: x` the line number ends at the bracket, and `rest` skips to the
        // colon after `)`. The result is the name of source 0 followed by `:12: error: x`.
        std::size_t rest = lineEnd;
        if (rest < message.size() && message[rest] == '(') {
            rest = message.find(')', rest);
            if (rest == std::string::npos) continue;
            ++rest;
        }
        if (rest >= message.size() || message[rest] != ':') continue;
        rest = message.find_first_not_of(' ', rest + 1);
        const std::size_t index = std::stoul(message.substr(i, sourceEnd - i));
        // A number that was never handed out falls back to the caller's file, but the line number
        // is kept.
        const std::string& file = index < sources.size() ? sources[index] : fallbackFile;
        return file + ":" + message.substr(sourceEnd + 1, lineEnd - sourceEnd - 1) + ": " +
               (rest == std::string::npos ? std::string() : message.substr(rest));
    }
    return fallbackFile + ":1: " + message;
}

}  // namespace engine::render
