#pragma once
// MeshFilter holds the mesh of an object; MeshRenderer draws it with its materials (one per sub-mesh).
// Both hold their assets by Ref: meshes and materials belong to the asset library or to the component
// that made them.
//
// A renderer is drawn by a camera when it is enabled on an active object, its layer is in the camera's
// culling mask and its world bounds meet the camera's view. Materials of queue below 2500 are opaque
// (drawn into the G-buffer), the others transparent.
#include <cstdint>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/describe.h"
#include "engine/core/ref.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"

namespace engine {

class MeshFilter : public Component {
public:
    Ref<Mesh> mesh;

    static void describe(Describe<MeshFilter>& d);
    Mesh* sharedMesh() const { return mesh.get(); }
    void setSharedMesh(Mesh* m) { mesh = Ref<Mesh>(m); }
};

class Renderer : public Component {
public:
    std::vector<Ref<Material>> materials;
    int layer = 0;  // 0..31, tested against camera culling masks
    bool castShadows = true;
    bool receiveShadows = true;

    static void describe(Describe<Renderer>& d);

    Material* sharedMaterial() const { return materials.empty() ? nullptr : materials.front().get(); }
    void setSharedMaterial(Material* material);

    // Values drawn over the materials' for this renderer only; an empty block removes them.
    void setPropertyBlock(const MaterialPropertyBlock& block);
    void getPropertyBlock(MaterialPropertyBlock& block) const;
    bool hasPropertyBlock() const { return !m_block.isEmpty(); }
    const MaterialPropertyBlock& propertyBlock() const { return m_block; }

    virtual Mesh* meshToDraw() const = 0;
    // World-space bounds of what is drawn (the mesh's bounds under the object's transform).
    Bounds bounds() const;

private:
    MaterialPropertyBlock m_block;
};

class MeshRenderer : public Renderer {
public:
    static void describe(Describe<MeshRenderer>& d);
    Mesh* meshToDraw() const override;
};

}  // namespace engine
