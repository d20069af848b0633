#pragma once
// The asset library: what scene files and code find by name. Shaders and compute shaders come from the
// data root's shaders/ folder, meshes are the primitives ("Cube", "Sphere", "Capsule", "Cylinder", "Plane",
// "Quad"), registered ones or ones generated from their names ("Pine:3", mesh_generators.h), textures
// are image files under assets/ ("textures/bark.png") or registered ones, materials are material files by
// name ("sky_dawn" reads assets/materials/sky_dawn.json) or registered ones. Everything found here belongs
// to the library and lives for the process.
//
// A material file:
//   { "shader": "Standard", "renderQueue": 3000, "keywords": ["A"],
//     "floats": {"_Glossiness": 0.3}, "colors": {"_Color": [1, 0.5, 0.2]},
//     "vectors": {"_EmissionColor": [2, 2, 2, 1]}, "textures": {"_MainTex": "textures/bark.png"} }
// "colors" are gamma-space (converted to linear on reading, alpha kept); "vectors" are taken as they are.
#include <memory>
#include <string>

#include "engine/render/compute.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/shader.h"
#include "engine/render/texture.h"

namespace engine {

class Assets {
public:
    static Shader* shader(const std::string& name, std::string& error);
    static ComputeShader* computeShader(const std::string& name, std::string& error);
    static Mesh* mesh(const std::string& name, std::string& error);
    static Texture2D* texture(const std::string& path, std::string& error);
    static Material* material(const std::string& path, std::string& error);

    // Assets made in code under a name scene files can use; a second one under the same name replaces
    // the first (whose Refs then read empty).
    static Mesh* registerMesh(const std::string& name, std::unique_ptr<Mesh> mesh);
    static Texture2D* registerTexture(const std::string& name, std::unique_ptr<Texture2D> texture);
    static Material* registerMaterial(const std::string& name, std::unique_ptr<Material> material);
};

}  // namespace engine
