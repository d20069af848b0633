#pragma once
// Compute: kernels of a `.compute` file and the structured buffers they read and write.
//
// Values set on a ComputeShader stay until changed: floats, arrays, vectors and matrices are shader-wide;
// textures, images and buffers are bound per kernel. A dispatch resolves each input of the kernel by name:
// the kernel's bindings, then the shader-wide values, then the globals.
//
// Ownership: a ComputeBuffer belongs to whoever made it; release() frees the GPU side at once and the
// buffer reads as invalid afterwards (a Ref to it reads empty only once the object itself is destroyed).
#include <cstddef>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/asset.h"
#include "engine/render/properties.h"
#include "engine/render/render_context.h"
#include "engine/render/shader.h"
#include "engine/render/shader_source.h"

namespace engine {

class Texture;

enum class ComputeBufferType { Default, Raw, Append, Counter, Constant, Structured, IndirectArguments };

class ComputeBuffer : public Object {
public:
    ComputeBuffer(int count, int stride, ComputeBufferType type = ComputeBufferType::Default);
    ~ComputeBuffer() override;

    int count() const { return m_count; }
    int stride() const { return m_stride; }
    ComputeBufferType type() const { return m_type; }
    bool isValid() const { return !m_released; }
    void release();

    // Copies the bytes as they are, starting `offset` bytes into the buffer.
    void setData(std::span<const std::byte> bytes, std::size_t offset = 0);
    template <class T>
    void setData(std::span<const T> elements) {
        static_assert(std::is_trivially_copyable_v<T>, "GPU records are plain data");
        setData(std::as_bytes(elements));
    }
    template <class T>
    void setData(const std::vector<T>& elements) {
        setData(std::span<const T>(elements));
    }
    // What the buffer holds now, read back from the GPU (so it includes what kernels wrote).
    void getData(std::span<std::byte> out);
    template <class T>
    std::vector<T> getData() {
        std::vector<T> out(bytes().size() / sizeof(T));
        getData(std::as_writable_bytes(std::span<T>(out)));
        return out;
    }
    // The bytes last uploaded from the CPU.
    const std::vector<std::byte>& bytes() const { return m_bytes; }

    render::BufferHandle deviceHandle();

private:
    int m_count;
    int m_stride;
    ComputeBufferType m_type;
    bool m_released = false;
    std::vector<std::byte> m_bytes;
    render::DeviceResource<render::BufferHandle> m_gpu;
};

class ComputeShader : public Asset {
public:
    explicit ComputeShader(render::ShaderFile file);
    ~ComputeShader() override;

    // A compute file of the data root's shaders/ by its `compute` name; null when there is none.
    static ComputeShader* find(std::string_view name);
    static std::unique_ptr<ComputeShader> fromSource(const std::string& path, const std::string& text);

    const render::ShaderFile& file() const { return m_file; }
    // The index of a kernel; -1, with a logged line, for a name the file does not declare.
    int findKernel(std::string_view name) const;
    bool hasKernel(std::string_view name) const;
    int kernelCount() const { return static_cast<int>(m_file.kernels.size()); }
    // The kernel's declared thread-group size (local_size_x/y/z).
    glm::ivec3 getKernelThreadGroupSizes(int kernel);
    // How many storage blocks the kernel's program binds with the keywords now on (0 without a GPU).
    int storageBlockCount(int kernel);

    void setFloat(int id, float value) { m_values.setFloat(id, value); }
    void setInt(int id, int value) { m_values.setFloat(id, static_cast<float>(value)); }
    void setBool(int id, bool value) { m_values.setFloat(id, value ? 1.0f : 0.0f); }
    void setFloats(int id, std::span<const float> values) { m_values.setFloatArray(id, values); }
    void setVector(int id, const Vector4& value) { m_values.setVector(id, value); }
    void setMatrix(int id, const Matrix4x4& value) { m_values.setMatrix(id, value); }
    void setVectorArray(int id, std::span<const Vector4> values);
    void setMatrixArray(int id, std::span<const Matrix4x4> values);
    void setTexture(int kernel, int id, Texture* texture);
    void setBuffer(int kernel, int id, ComputeBuffer* buffer);
    // Binds the global texture of `globalName` under `id`, as the global is when the kernel runs.
    void setTextureFromGlobal(int kernel, int id, std::string_view globalName);
    // Kernel `to` gets every texture and buffer bound on kernel `from`, for kernels that read the same
    // inputs.
    void copyKernelBindings(int from, int to);

    void setFloat(std::string_view name, float v) { setFloat(Shader::propertyToID(name), v); }
    void setInt(std::string_view name, int v) { setInt(Shader::propertyToID(name), v); }
    void setBool(std::string_view name, bool v) { setBool(Shader::propertyToID(name), v); }
    void setFloats(std::string_view name, std::span<const float> v) {
        setFloats(Shader::propertyToID(name), v);
    }
    void setVector(std::string_view name, const Vector4& v) { setVector(Shader::propertyToID(name), v); }
    void setMatrix(std::string_view name, const Matrix4x4& v) { setMatrix(Shader::propertyToID(name), v); }
    void setVectorArray(std::string_view name, std::span<const Vector4> v) {
        setVectorArray(Shader::propertyToID(name), v);
    }
    void setMatrixArray(std::string_view name, std::span<const Matrix4x4> v) {
        setMatrixArray(Shader::propertyToID(name), v);
    }
    void setTexture(int kernel, std::string_view name, Texture* t) {
        setTexture(kernel, Shader::propertyToID(name), t);
    }
    void setBuffer(int kernel, std::string_view name, ComputeBuffer* b) {
        setBuffer(kernel, Shader::propertyToID(name), b);
    }
    void setTextureFromGlobal(int kernel, std::string_view name, std::string_view globalName) {
        setTextureFromGlobal(kernel, Shader::propertyToID(name), globalName);
    }

    void enableKeyword(std::string_view keyword) { m_keywords.emplace(keyword); }
    void disableKeyword(std::string_view keyword);
    bool isKeywordEnabled(std::string_view keyword) const { return m_keywords.contains(keyword); }

    // Runs the kernel over x*y*z thread groups. A kernel that does not compile, or a group count below 1,
    // dispatches nothing (the former logged once).
    void dispatch(int kernel, int threadGroupsX, int threadGroupsY, int threadGroupsZ);

    // What has been set, for tests of the code that sets it.
    const render::PropertySheet& values() const { return m_values; }
    const render::PropertySheet& kernelValues(int kernel) const;
    int dispatchCount() const { return m_dispatches; }
    glm::ivec3 lastDispatchGroups() const { return m_lastGroups; }

private:
    render::ProgramHandle program(int kernel);
    render::ProgramHandle buildProgram(int kernel, const std::vector<std::string>& chosen);
    bool validKernel(int kernel, const char* operation) const;

    render::ShaderFile m_file;
    render::PropertySheet m_values;
    std::vector<render::PropertySheet> m_kernelValues;
    std::vector<std::vector<std::pair<int, std::string>>> m_fromGlobal;
    KeywordSet m_keywords;
    render::ProgramCache<std::pair<int, std::uint64_t>> m_programs;  // by kernel, variant
    int m_dispatches = 0;
    glm::ivec3 m_lastGroups{0};
};

namespace render {
ComputeShader* findComputeShader(std::string_view name);
}

}  // namespace engine
