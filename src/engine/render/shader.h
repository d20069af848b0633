#pragma once
// Shader: a parsed shader file (shader_source.h) with its compiled programs, one per pass and keyword
// variant, made on first use and kept. A variant that fails to compile logs one line "file:line: message"
// once and draws nothing from then on; whatever uses it is skipped.
//
// The globals live here too: properties and keywords every draw and dispatch can see.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/asset.h"
#include "engine/render/properties.h"
#include "engine/render/render_context.h"
#include "engine/render/shader_source.h"

namespace engine {

using KeywordSet = std::set<std::string, std::less<>>;

class Shader : public Asset {
public:
    explicit Shader(render::ShaderFile file);
    ~Shader() override;

    // A shader of the data root's shaders/ folder by its `shader` name; null when there is none (a file that
    // does not parse is logged once when the folder is read and is then missing).
    static Shader* find(std::string_view name);
    // For tests and tools: a shader from text, not entered into the library; null (logged) on a parse error.
    static std::unique_ptr<Shader> fromSource(const std::string& path, const std::string& text);

    const render::ShaderFile& file() const { return m_file; }
    int subShaderCount() const { return static_cast<int>(m_file.subshaders.size()); }
    // Passes and tags of the first subshader, the one materials draw with.
    int passCount() const { return passCount(0); }
    int passCount(int subshader) const;
    int findPass(std::string_view name) const;
    // A tag of the first subshader (a pass tag of the same name wins when `pass` is given).
    std::string tag(std::string_view name, int pass = -1) const;
    std::string tag(int subshader, std::string_view name) const;
    // From the Queue tag: Background 1000, Geometry 2000, AlphaTest 2450, Transparent 3000, Overlay 4000,
    // optionally with an offset ("Transparent+1"). Read once with the file: the frame asks for it per
    // renderer, several times.
    int renderQueue() const { return m_renderQueue; }

    const render::ShaderPassSource* pass(int subshader, int pass) const;
    // The program of a pass for the keywords in force (`keywords` plus the global ones); empty when that
    // variant does not compile.
    render::ProgramHandle program(int subshader, int pass, const KeywordSet& keywords);

    static int propertyToID(std::string_view name) { return render::propertyId(name); }
    // The values of the file's `default` lines, read after the material's and before the globals.
    const render::PropertySheet& defaults() const { return m_defaults; }

    // -- globals ------------------------------------------------------------------------------------------
    static void setGlobalFloat(int id, float value);
    static void setGlobalInt(int id, int value) { setGlobalFloat(id, static_cast<float>(value)); }
    static void setGlobalVector(int id, const Vector4& value);
    static void setGlobalColor(int id, const Color& value) { setGlobalVector(id, value); }
    static void setGlobalMatrix(int id, const Matrix4x4& value);
    static void setGlobalFloatArray(int id, std::span<const float> values);
    static void setGlobalTexture(int id, Texture* texture);
    static void setGlobalBuffer(int id, ComputeBuffer* buffer);
    static void setGlobalFloat(std::string_view name, float v) { setGlobalFloat(propertyToID(name), v); }
    static void setGlobalInt(std::string_view name, int v) { setGlobalInt(propertyToID(name), v); }
    static void setGlobalVector(std::string_view name, const Vector4& v) {
        setGlobalVector(propertyToID(name), v);
    }
    static void setGlobalColor(std::string_view name, const Color& v) {
        setGlobalColor(propertyToID(name), v);
    }
    static void setGlobalMatrix(std::string_view name, const Matrix4x4& v) {
        setGlobalMatrix(propertyToID(name), v);
    }
    static void setGlobalFloatArray(std::string_view name, std::span<const float> v) {
        setGlobalFloatArray(propertyToID(name), v);
    }
    static void setGlobalTexture(std::string_view name, Texture* t) {
        setGlobalTexture(propertyToID(name), t);
    }
    static void setGlobalBuffer(std::string_view name, ComputeBuffer* b) {
        setGlobalBuffer(propertyToID(name), b);
    }

    static std::optional<float> getGlobalFloat(std::string_view name);
    static std::optional<Vector4> getGlobalVector(std::string_view name);
    static std::optional<Matrix4x4> getGlobalMatrix(std::string_view name);
    static std::optional<std::vector<float>> getGlobalFloatArray(std::string_view name);
    static Texture* getGlobalTexture(std::string_view name);

    static void enableKeyword(std::string_view keyword);
    static void disableKeyword(std::string_view keyword);
    static bool isKeywordEnabled(std::string_view keyword);

private:
    int queueFromTag() const;
    render::ProgramHandle buildProgram(const render::ShaderPassSource* pass, int passIndex,
                                       const std::vector<std::string>& chosen);

    render::ShaderFile m_file;
    render::PropertySheet m_defaults;
    int m_renderQueue = 2000;
    render::ProgramCache<std::tuple<int, int, std::uint64_t>> m_programs;  // by subshader, pass, variant
};

namespace render {
PropertySheet& globalProperties();
const KeywordSet& globalKeywords();
// Forgets the globals (tests that need a clean slate).
void resetGlobals();
// Reads every file under `folder` again (the data root's shaders/ by default).
void reloadShaderLibrary();
// Every shader and compute file of the library with its parse result, for the validation tool and tests.
std::vector<std::string> shaderFilePaths();
}  // namespace render

}  // namespace engine
