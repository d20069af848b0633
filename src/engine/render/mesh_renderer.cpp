/*
 * Finds what a renderer draws and where: the mesh comes from the MeshFilter on the same object,
 * and its box is carried through the object's transform. Both are worked out anew at each call, so
 * a swapped mesh or a moved object shows at once.
 */
#include "engine/render/mesh_renderer.h"

#include "engine/core/game_object.h"
#include "engine/core/transform.h"

namespace engine {

void MeshFilter::describe(Describe<MeshFilter>& d) {
    d.field("mesh", &MeshFilter::mesh);
}

void Renderer::describe(Describe<Renderer>& d) {
    d.field("materials", &Renderer::materials);
    d.field("layer", &Renderer::layer).min(0);
    d.field("castShadows", &Renderer::castShadows);
    d.field("receiveShadows", &Renderer::receiveShadows);
}

// Touches the first slot only; further sub-meshes keep their own materials.
void Renderer::setSharedMaterial(Material* material) {
    if (materials.empty())
        materials.emplace_back(material);
    else
        materials.front() = Ref<Material>(material);
}

void Renderer::setPropertyBlock(const MaterialPropertyBlock& block) {
    m_block = block;
}
void Renderer::getPropertyBlock(MaterialPropertyBlock& block) const {
    block = m_block;
}

Bounds Renderer::bounds() const {
    Mesh* mesh = meshToDraw();
    // No filter or no mesh: a box of no size at the object's position.
    if (!mesh) return {transform().position(), Vector3(0.0f)};
    return mesh->bounds().transformed(transform().localToWorldMatrix());
}

void MeshRenderer::describe(Describe<MeshRenderer>& d) {
    d.inherit<Renderer>();
}

Mesh* MeshRenderer::meshToDraw() const {
    const MeshFilter* filter = gameObject().getComponent<MeshFilter>();
    return filter ? filter->sharedMesh() : nullptr;
}

}  // namespace engine
