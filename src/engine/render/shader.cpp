/*
 * Keeps the data root's shaders in a library by name, filled at the first lookup, and turns their
 * passes into GPU programs on demand. Files are parsed at load, but GLSL is built only when
 * program() is first asked for a variant on the current context; it picks the variant from the
 * caller's keywords joined with the global ones. Global properties and keywords are one set for
 * the process, written by the static setters at the end.
 */
#include "engine/render/shader.h"

#include <algorithm>
#include <filesystem>

#include "engine/core/log.h"
#include "engine/io/data_root.h"
#include "engine/render/compute.h"
#include "engine/render/texture.h"

namespace engine {

// ---------------------------------------------------------------------------------------------------------
// Library of the data root's shaders

namespace {

// Owns every shader it hands out: find and findComputeShader return plain pointers into these
// maps.
struct Library {
    bool loaded = false;
    std::map<std::string, std::unique_ptr<Shader>, std::less<>> shaders;
    std::map<std::string, std::unique_ptr<ComputeShader>, std::less<>> computes;
    std::vector<std::string> paths;

    void load() {
        // Set before anything can fail, so a missing folder is logged once and not at every
        // lookup; reloadShaderLibrary is the way to try again.
        loaded = true;
        // Destroys the shaders loaded before, so pointers got from an earlier find dangle after a
        // reload and must be looked up again.
        shaders.clear();
        computes.clear();
        paths.clear();
        namespace fs = std::filesystem;
        const fs::path root = dataPath("shaders");
        std::error_code ec;
        if (!fs::is_directory(root, ec)) {
            Log::error("shaders: no folder " + root.string());
            return;
        }
        for (const auto& entry : fs::recursive_directory_iterator(root, ec)) {
            const std::string ext = entry.path().extension().string();
            if (ext == ".shader" || ext == ".compute")
                paths.push_back(entry.path().lexically_normal().string());
        }
        // Directory iteration has no fixed order; sorting makes the choice between two files of
        // one name the same on every run, the earlier path winning.
        std::sort(paths.begin(), paths.end());
        for (const std::string& path : paths) {
            std::string error;
            auto file = render::loadShaderFile(path, error);
            if (!file) {
                Log::error(error);
                continue;
            }
            // A copy, because the file is moved from in the same call that uses the name as key.
            const std::string name = file->name;
            // Draw and compute shaders share one namespace, so a compute file can't take a name a
            // draw shader already has, nor the other way round.
            if (shaders.contains(name) || computes.contains(name)) {
                Log::error(path + ":1: a second shader named '" + name + "'; the first one is kept");
                continue;
            }
            if (file->compute)
                computes.emplace(name, std::make_unique<ComputeShader>(std::move(*file)));
            else
                shaders.emplace(name, std::make_unique<Shader>(std::move(*file)));
        }
    }
};

Library& library() {
    static Library lib;
    if (!lib.loaded) lib.load();
    return lib;
}

struct Globals {
    render::PropertySheet properties;
    KeywordSet keywords;
};

// For the process, not per render context: scripts set globals in their updates, outside any frame (and in
// logic tests with no renderer at all), for whichever renderer draws next, and every host's scripts set
// theirs before its own frame. Never destroyed: a renderer in a static may outlive it at exit.
Globals& globals() {
    static Globals* g = new Globals;
    return *g;
}

}  // namespace

namespace render {
PropertySheet& globalProperties() {
    return globals().properties;
}
const KeywordSet& globalKeywords() {
    return globals().keywords;
}
void resetGlobals() {
    globals().properties.clear();
    globals().keywords.clear();
}
void reloadShaderLibrary() {
    library().load();
}
// Includes files that failed to parse or lost to a duplicate name, since load lists the paths
// before it reads them.
std::vector<std::string> shaderFilePaths() {
    return library().paths;
}
ComputeShader* findComputeShader(std::string_view name) {
    auto& lib = library();
    auto found = lib.computes.find(name);
    return found == lib.computes.end() ? nullptr : found->second.get();
}
}  // namespace render

// ---------------------------------------------------------------------------------------------------------
// Shader

Shader::Shader(render::ShaderFile file) : m_file(std::move(file)) {
    // Reads m_file, as the parameter has been moved from by now.
    setName(m_file.name);
    for (const render::PropertyDefault& d : m_file.defaults) {
        const int id = propertyToID(d.name);
        if (!d.texture.empty()) {
            // Any texture name other than "white" ends up black.
            m_defaults.setTexture(id, d.texture == "white" ? Texture2D::white() : Texture2D::black());
        } else if (d.values.size() == 1) {
            m_defaults.setFloat(id, d.values[0]);
        } else {
            // Missing components stay zero: values 1 and 0.5 become (1, 0.5, 0, 0). A single value
            // never gets here; it is stored as a float.
            Vector4 v(0.0f);
            for (std::size_t i = 0; i < d.values.size(); ++i) v[static_cast<int>(i)] = d.values[i];
            m_defaults.setVector(id, v);
        }
    }
    m_renderQueue = queueFromTag();
}

Shader::~Shader() = default;

Shader* Shader::find(std::string_view name) {
    auto& lib = library();
    auto found = lib.shaders.find(name);
    return found == lib.shaders.end() ? nullptr : found->second.get();
}

// The caller owns the result. It is not entered in the library, so find does not return it and a
// reload leaves it alone.
std::unique_ptr<Shader> Shader::fromSource(const std::string& path, const std::string& text) {
    std::string error;
    auto file = render::parseShaderFile(path, text, error);
    if (!file) {
        Log::error(error);
        return nullptr;
    }
    if (file->compute) {
        Log::error(path + ":1: a compute file is not a draw shader");
        return nullptr;
    }
    return std::make_unique<Shader>(std::move(*file));
}

// Gives 0 for a subshader out of range, which lets pass() check both of its indices with this one
// call.
int Shader::passCount(int subshader) const {
    if (subshader < 0 || subshader >= subShaderCount()) return 0;
    return static_cast<int>(m_file.subshaders[static_cast<std::size_t>(subshader)].passes.size());
}

// Searches the first subshader only, so the index is meant for subshader 0; the first of two equal
// names wins, and -1 means none.
int Shader::findPass(std::string_view name) const {
    if (m_file.subshaders.empty()) return -1;
    const auto& passes = m_file.subshaders[0].passes;
    for (std::size_t i = 0; i < passes.size(); ++i)
        if (passes[i].name == name) return static_cast<int>(i);
    return -1;
}

// A pass's own tag overrides its subshader's, even with an empty value. A pass index out of range
// is no error: it falls through to the tag of subshader 0.
std::string Shader::tag(std::string_view name, int passIndex) const {
    if (const render::ShaderPassSource* p = pass(0, passIndex)) {
        auto found = p->tags.find(std::string(name));
        if (found != p->tags.end()) return found->second;
    }
    return tag(0, name);
}

std::string Shader::tag(int subshader, std::string_view name) const {
    if (subshader < 0 || subshader >= subShaderCount()) return {};
    const auto& tags = m_file.subshaders[static_cast<std::size_t>(subshader)].tags;
    auto found = tags.find(std::string(name));
    return found == tags.end() ? std::string() : found->second;
}

// Reads a name or number with an optional offset: "Transparent+100" splits into 3000 and +100 and
// gives 3100, "Geometry-1" gives 1999, and a bare "2500" gives 2500. Without a tag the queue is
// 2000; an unknown name counts as 0, as atoi finds no digits.
int Shader::queueFromTag() const {
    const std::string queue = tag("Queue");
    if (queue.empty()) return 2000;
    static const std::map<std::string, int, std::less<>> named = {{"Background", 1000},
                                                                  {"Geometry", 2000},
                                                                  {"AlphaTest", 2450},
                                                                  {"Transparent", 3000},
                                                                  {"Overlay", 4000}};
    const auto sign = queue.find_first_of("+-");
    const std::string base = queue.substr(0, sign);
    auto found = named.find(base);
    int value = found != named.end() ? found->second : std::atoi(base.c_str());
    // The sign is left in the text, so atoi reads "-1" as a negative offset and adding covers both
    // cases.
    if (sign != std::string::npos) value += std::atoi(queue.c_str() + sign);
    return value;
}

// The pointer leads into m_file, so it is good only while this shader lives; null when either
// index is out of range.
const render::ShaderPassSource* Shader::pass(int subshader, int passIndex) const {
    if (passIndex < 0 || passIndex >= passCount(subshader)) return nullptr;
    return &m_file.subshaders[static_cast<std::size_t>(subshader)]
                .passes[static_cast<std::size_t>(passIndex)];
}

render::ProgramHandle Shader::program(int subshader, int passIndex, const KeywordSet& keywords) {
    const render::ShaderPassSource* p = pass(subshader, passIndex);
    if (!p) return {};
    const KeywordSet& global = render::globalKeywords();
    std::uint64_t variant = 0;
    // A keyword counts as on when either the caller or the global set has it, so a caller can't
    // switch off one that is enabled globally. The call also fills `variant`, which must happen
    // before it is used as the cache key below.
    const std::vector<std::string> chosen = render::chooseVariant(
        p->keywordSets, [&](const std::string& k) { return keywords.contains(k) || global.contains(k); },
        &variant);
    // The lambda runs only for a variant not yet tried on this context, and within this call, so
    // capturing locals by reference holds. A reload makes new Shader objects with empty caches,
    // which is how a variant that failed gets another try.
    return m_programs.get({subshader, passIndex, variant},
                          [&] { return buildProgram(p, passIndex, chosen); });
}

render::ProgramHandle Shader::buildProgram(const render::ShaderPassSource* p, int passIndex,
                                           const std::vector<std::string>& chosen) {
    using render::ShaderStage;
    // Taken from the same current context that program() keys the cache by, so the text suits the
    // device the program is kept for.
    const render::GlslProfile profile = render::activeDevice().info().shaderProfile;
    const render::AssembledStage vs =
        render::assembleStage(m_file, p, ShaderStage::Vertex, chosen, {}, profile);
    const render::AssembledStage fs =
        render::assembleStage(m_file, p, ShaderStage::Fragment, chosen, {}, profile);
    // When both stages fail to assemble, only the vertex stage's error is logged; either failure
    // skips createProgram and goes straight to the log.
    std::string error = !vs.error.empty() ? vs.error : fs.error;
    if (error.empty()) {
        render::ProgramResult result = render::activeDevice().createProgram({vs.text, fs.text, {}});
        if (result.program) return result.program;
        error = render::locateMessage(result.error, vs.sources, m_file.path);
    }
    // Names the variant as well as the pass, since one pass can fail with some keywords and build
    // with others: shader 'X' pass 0 [A B].
    std::string label = "shader '" + m_file.name + "' pass " + std::to_string(passIndex);
    if (!chosen.empty()) {
        label += " [";
        for (std::size_t i = 0; i < chosen.size(); ++i) label += (i ? " " : "") + chosen[i];
        label += "]";
    }
    Log::error(error + " (" + label + ")");
    return {};
}

// ---------------------------------------------------------------------------------------------------------
// Globals

void Shader::setGlobalFloat(int id, float value) {
    render::globalProperties().setFloat(id, value);
}
void Shader::setGlobalVector(int id, const Vector4& value) {
    render::globalProperties().setVector(id, value);
}
void Shader::setGlobalMatrix(int id, const Matrix4x4& value) {
    render::globalProperties().setMatrix(id, value);
}
void Shader::setGlobalFloatArray(int id, std::span<const float> values) {
    render::globalProperties().setFloatArray(id, values);
}
void Shader::setGlobalTexture(int id, Texture* texture) {
    render::globalProperties().setTexture(id, texture);
}
void Shader::setGlobalBuffer(int id, ComputeBuffer* buffer) {
    render::globalProperties().setBuffer(id, buffer);
}

// The getters take names where the setters take ids; propertyToID turns the name into the id a
// setter would have used.
std::optional<float> Shader::getGlobalFloat(std::string_view name) {
    return render::globalProperties().getFloat(propertyToID(name));
}
std::optional<Vector4> Shader::getGlobalVector(std::string_view name) {
    return render::globalProperties().getVector(propertyToID(name));
}
std::optional<Matrix4x4> Shader::getGlobalMatrix(std::string_view name) {
    return render::globalProperties().getMatrix(propertyToID(name));
}
std::optional<std::vector<float>> Shader::getGlobalFloatArray(std::string_view name) {
    return render::globalProperties().getFloatArray(propertyToID(name));
}
Texture* Shader::getGlobalTexture(std::string_view name) {
    return render::globalProperties().getTexture(propertyToID(name));
}

// Reaches drawing through program(), which reads this set each time it picks a variant. Enabling
// is not counted: one disable undoes several enables.
void Shader::enableKeyword(std::string_view keyword) {
    globals().keywords.emplace(keyword);
}
void Shader::disableKeyword(std::string_view keyword) {
    // Looked up first and erased by iterator, so the string_view needs no std::string made from
    // it; disabling a keyword that is not on does nothing.
    auto found = globals().keywords.find(keyword);
    if (found != globals().keywords.end()) globals().keywords.erase(found);
}
bool Shader::isKeywordEnabled(std::string_view keyword) {
    return globals().keywords.contains(keyword);
}

}  // namespace engine
