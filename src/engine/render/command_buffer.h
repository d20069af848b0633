#pragma once
// CommandBuffer: rendering work recorded once and replayed where it is attached (camera and light events)
// every time that point of the frame is reached, until cleared. The commands are those of command_list.h;
// recording only stores them, so logic tests can read back what was recorded without a GPU.
//
// Temporaries taken with getTemporaryRT live until releaseTemporaryRT or the end of the replay, whichever
// comes first.
//
// Owners usually clear and record their buffers anew every frame; a recording equal, command for command,
// to the one before the clear keeps that one's revision, so the engine can tell work that stayed the same
// from work that changed (see derivedFromShadowmap).
//
// Ownership: the component that made a buffer owns it; cameras and lights hold attached buffers by Ref, so
// a destroyed buffer is simply skipped.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object.h"
#include "engine/render/command_list.h"
#include "engine/render/property_id.h"

namespace engine {

class MaterialPropertyBlock;

class CommandBuffer : public Object {
public:
    explicit CommandBuffer(std::string name = {});

    const std::string& name() const { return m_name; }
    void setName(std::string name) { m_name = std::move(name); }
    void clear();
    std::size_t size() const { return m_commands.size(); }
    const std::vector<Command>& commands() const { return m_commands; }
    // Names what the buffer holds: equal revisions, equal commands. Never the same for two buffers.
    std::uint64_t revision() const;

    // A buffer attached after a light's shadow map whose drawing depends on nothing but that map and its
    // own commands, into targets its owner keeps (a reduction of the map, say), may say so. While the engine
    // keeps the map from an earlier frame and the buffer's revision is the one that last ran on it, its
    // targets still hold what it drew, and the engine leaves it out.
    void setDerivedFromShadowmap(bool derived) { m_derivedFromShadowmap = derived; }
    bool derivedFromShadowmap() const { return m_derivedFromShadowmap; }

    void setRenderTarget(const RenderTargetIdentifier& color, int mip = 0, int depthSlice = -1);
    void setRenderTarget(const RenderTargetIdentifier& color, const RenderTargetIdentifier& depth);
    void clearRenderTarget(bool clearDepth, bool clearColor, const Color& color, float depth = 1.0f);
    void setViewProjectionMatrices(const Matrix4x4& view, const Matrix4x4& projection);

    // pass -1: every pass of the material.
    void drawMesh(Mesh* mesh, const Matrix4x4& matrix, Material* material, int subMesh = 0, int pass = -1,
                  const MaterialPropertyBlock* properties = nullptr);
    void drawProcedural(const Matrix4x4& matrix, Material* material, int pass, render::Topology topology,
                        int vertexCount, const MaterialPropertyBlock* properties = nullptr);
    void blit(const RenderTargetIdentifier& source, const RenderTargetIdentifier& destination,
              Material* material = nullptr, int pass = -1);
    void copyTexture(const RenderTargetIdentifier& source, const RenderTargetIdentifier& destination);

    void setGlobalFloat(int id, float value) { push(cmd::SetGlobalFloat{id, value}); }
    void setGlobalVector(int id, const Vector4& value) { push(cmd::SetGlobalVector{id, value}); }
    void setGlobalColor(int id, const Color& value) { push(cmd::SetGlobalVector{id, value}); }
    void setGlobalMatrix(int id, const Matrix4x4& value) { push(cmd::SetGlobalMatrix{id, value}); }
    void setGlobalFloatArray(int id, std::span<const float> values) {
        push(cmd::SetGlobalFloatArray{id, {values.begin(), values.end()}});
    }
    void setGlobalTexture(int id, const RenderTargetIdentifier& texture) {
        push(cmd::SetGlobalTexture{id, texture});
    }
    void setGlobalBuffer(int id, ComputeBuffer* buffer);
    void setGlobalFloat(std::string_view name, float v) { setGlobalFloat(render::propertyId(name), v); }
    void setGlobalVector(std::string_view name, const Vector4& v) {
        setGlobalVector(render::propertyId(name), v);
    }
    void setGlobalColor(std::string_view name, const Color& v) {
        setGlobalColor(render::propertyId(name), v);
    }
    void setGlobalMatrix(std::string_view name, const Matrix4x4& v) {
        setGlobalMatrix(render::propertyId(name), v);
    }
    void setGlobalFloatArray(std::string_view name, std::span<const float> v) {
        setGlobalFloatArray(render::propertyId(name), v);
    }
    void setGlobalTexture(std::string_view name, const RenderTargetIdentifier& t) {
        setGlobalTexture(render::propertyId(name), t);
    }
    void setGlobalBuffer(std::string_view name, ComputeBuffer* b) {
        setGlobalBuffer(render::propertyId(name), b);
    }

    void enableShaderKeyword(std::string_view keyword) {
        push(cmd::EnableShaderKeyword{std::string(keyword)});
    }
    void disableShaderKeyword(std::string_view keyword) {
        push(cmd::DisableShaderKeyword{std::string(keyword)});
    }

    void getTemporaryRT(int id, int width, int height, int depthBufferBits = 0,
                        FilterMode filter = FilterMode::Point, TextureFormat format = TextureFormat::RGBA8,
                        bool sRGB = false, bool randomWrite = false);
    void getTemporaryRT(int id, const RenderTextureDescriptor& descriptor,
                        FilterMode filter = FilterMode::Point);
    void releaseTemporaryRT(int id) { push(cmd::ReleaseTemporaryRT{id}); }
    void setShadowSamplingMode(const RenderTargetIdentifier& target, ShadowSamplingMode mode) {
        push(cmd::SetShadowSamplingMode{target, mode});
    }

    void setComputeFloatParam(ComputeShader* shader, std::string_view name, float value);
    void setComputeVectorParam(ComputeShader* shader, std::string_view name, const Vector4& value);
    void setComputeFloatParams(ComputeShader* shader, std::string_view name, std::span<const float> values);
    void setComputeTextureParam(ComputeShader* shader, int kernel, std::string_view name,
                                const RenderTargetIdentifier& texture);
    void setComputeBufferParam(ComputeShader* shader, int kernel, std::string_view name,
                               ComputeBuffer* buffer);
    void dispatchCompute(ComputeShader* shader, int kernel, int threadGroupsX, int threadGroupsY,
                         int threadGroupsZ);

    template <class C>
    void push(C command) {
        m_commands.emplace_back(std::move(command));
        const std::size_t i = m_commands.size() - 1;
        m_matchesPrevious = m_matchesPrevious && i < m_previous.size() && m_previous[i] == m_commands[i];
    }

private:
    std::string m_name;
    std::vector<Command> m_commands;
    // The last recording that had commands, and its revision; the current one keeps that revision while
    // it repeats it exactly.
    std::vector<Command> m_previous;
    std::uint64_t m_previousRevision = 0;
    std::uint64_t m_revision;
    bool m_matchesPrevious = false;
    bool m_derivedFromShadowmap = false;
};

namespace render {
// Replays a buffer now, against the current camera (if any) and the bound target.
void execute(CommandBuffer& buffer);
}  // namespace render

}  // namespace engine
