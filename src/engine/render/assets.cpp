/*
 * Resolves names from scene files and code to render assets, loading or generating them on first
 * use. Meshes, textures and materials are kept in one process-wide store, so a later request for
 * the same name gets the same object; shaders are left to their own lookups. A material finds its
 * shader and textures through the same functions, so its textures are shared too. A failed lookup
 * returns null with the reason in `error` and stores nothing, so the next request tries again.
 */
#include "engine/render/assets.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>

#include "engine/io/data_root.h"
#include "engine/render/color.h"
#include "engine/render/mesh_generators.h"

namespace engine {

namespace {

struct Library {
    std::map<std::string, std::unique_ptr<Mesh>> meshes;
    std::map<std::string, std::unique_ptr<Texture2D>> textures;
    std::map<std::string, std::unique_ptr<Material>> materials;
};

// Allocated once and never freed, so no stored asset is destroyed during static teardown, when
// things it relies on may already be gone.
Library& library() {
    static Library* lib = new Library;  // process lifetime: assets outlive every scene
    return *lib;
}

// A single value must still be a one-element array. Bad input throws, because readMaterial turns
// exceptions into its error text in one place; `what` names the entry in that text.
std::vector<float> numbers(const nlohmann::json& value, const std::string& what) {
    if (!value.is_array() || value.size() < 1 || value.size() > 4)
        throw std::runtime_error(what + " is not 1 to 4 numbers");
    std::vector<float> out;
    for (const auto& n : value) {
        if (!n.is_number()) throw std::runtime_error(what + " is not 1 to 4 numbers");
        out.push_back(n.get<float>());
    }
    return out;
}

// Malformed JSON, a wrongly typed value and a missing texture all throw inside the try block and
// end up as one message prefixed with the file name. The half-built material is released on the
// way out, so the caller gets a complete material or null.
std::unique_ptr<Material> readMaterial(const std::string& path, const std::string& file, std::string& error) {
    std::ifstream in(file);
    if (!in) {
        error = "no material file " + file;
        return nullptr;
    }
    try {
        const nlohmann::json j = nlohmann::json::parse(in);
        // `j` is const, so operator[] on a missing key is undefined behaviour; that is why
        // contains() comes first here and for each optional section below.
        if (!j.contains("shader") || !j["shader"].is_string())
            throw std::runtime_error("\"shader\" must name a shader");
        std::string shaderError;
        Shader* shader = Assets::shader(j["shader"].get<std::string>(), shaderError);
        if (!shader) throw std::runtime_error(shaderError);
        auto material = std::make_unique<Material>(shader);
        material->setName(path);
        if (j.contains("renderQueue")) material->setRenderQueue(j["renderQueue"].get<int>());
        if (j.contains("keywords"))
            for (const auto& k : j["keywords"]) material->enableKeyword(k.get<std::string>());
        if (j.contains("floats"))
            for (const auto& [name, v] : j["floats"].items()) {
                if (!v.is_number()) throw std::runtime_error("floats." + name + " is not a number");
                material->setFloat(name, v.get<float>());
            }
        for (const char* section : {"colors", "vectors"}) {
            if (!j.contains(section)) continue;
            for (const auto& [name, v] : j[section].items()) {
                const std::vector<float> n = numbers(v, std::string(section) + "." + name);
                // Components the file leaves out keep these defaults: a color of [1, 0.5, 0.2]
                // gets alpha 1, while a vector of [2] becomes (2, 0, 0, 0).
                Vector4 value(0.0f, 0.0f, 0.0f, std::string(section) == "colors" ? 1.0f : 0.0f);
                for (std::size_t i = 0; i < n.size(); ++i) value[static_cast<int>(i)] = n[i];
                if (std::string(section) == "colors") value = gammaToLinear(value);
                material->setVector(name, value);
            }
        }
        if (j.contains("textures"))
            for (const auto& [name, v] : j["textures"].items()) {
                std::string textureError;
                Texture2D* texture = Assets::texture(v.get<std::string>(), textureError);
                if (!texture) throw std::runtime_error(textureError);
                material->setTexture(name, texture);
            }
        return material;
    } catch (const std::exception& e) {
        error = file + ": " + e.what();
        return nullptr;
    }
}

}  // namespace

Shader* Assets::shader(const std::string& name, std::string& error) {
    Shader* s = Shader::find(name);
    if (!s) error = "no shader named '" + name + "' in shaders/";
    return s;
}

ComputeShader* Assets::computeShader(const std::string& name, std::string& error) {
    ComputeShader* s = ComputeShader::find(name);
    if (!s) error = "no compute shader named '" + name + "' in shaders/";
    return s;
}

Mesh* Assets::mesh(const std::string& name, std::string& error) {
    static const std::map<std::string, PrimitiveType> primitives = {
        {"Cube", PrimitiveType::Cube},       {"Sphere", PrimitiveType::Sphere},
        {"Capsule", PrimitiveType::Capsule}, {"Cylinder", PrimitiveType::Cylinder},
        {"Plane", PrimitiveType::Plane},     {"Quad", PrimitiveType::Quad}};
    // Primitives win over the library, so a mesh registered as "Cube" is not reached from here.
    if (auto p = primitives.find(name); p != primitives.end()) return Mesh::primitive(p->second);
    if (auto m = library().meshes.find(name); m != library().meshes.end()) return m->second.get();
    // Generation runs once per name: the result is stored, and later calls find it in the map
    // above.
    if (auto generated = MeshGenerators::generate(name, error))
        return registerMesh(name, std::move(generated));
    // A message left by the generator is kept. `error` must therefore come in empty, or an old
    // message would stand in for this one.
    if (error.empty()) {
        std::string kinds;
        for (const std::string& kind : MeshGenerators::kinds()) kinds += ", " + kind;
        // Each kind was appended with a leading ", ", so substr(1) drops the first comma and keeps
        // the space after the colon.
        error = "no mesh named '" + name + "' (primitives: Cube, Sphere, Capsule, Cylinder, Plane, Quad" +
                (kinds.empty() ? std::string() : "; generated:" + kinds.substr(1)) + ")";
    }
    return nullptr;
}

Texture2D* Assets::texture(const std::string& path, std::string& error) {
    auto& textures = library().textures;
    // The path is the key exactly as written, so two spellings of one file load two textures.
    if (auto t = textures.find(path); t != textures.end()) return t->second.get();
    const std::string file = dataPath("assets/" + path);
    if (!std::filesystem::exists(file)) {
        error = "no texture '" + path + "' (looked for " + file + ")";
        return nullptr;
    }
    std::string why;
    auto texture = Texture2D::load(file, false, why);
    if (!texture) {
        error = "texture " + file + " cannot be read: " + why;
        return nullptr;
    }
    texture->setName(path);
    return (textures[path] = std::move(texture)).get();
}

Material* Assets::material(const std::string& path, std::string& error) {
    auto& materials = library().materials;
    if (auto m = materials.find(path); m != materials.end()) return m->second.get();
    auto material = readMaterial(path, dataPath("assets/materials/" + path + ".json"), error);
    if (!material) return nullptr;
    return (materials[path] = std::move(material)).get();
}

// Storing under a name already in use destroys the earlier mesh, so raw pointers to it dangle.
// `mesh` must not be null, since its name is set first.
Mesh* Assets::registerMesh(const std::string& name, std::unique_ptr<Mesh> mesh) {
    mesh->setName(name);
    return (library().meshes[name] = std::move(mesh)).get();
}

Texture2D* Assets::registerTexture(const std::string& name, std::unique_ptr<Texture2D> texture) {
    texture->setName(name);
    return (library().textures[name] = std::move(texture)).get();
}

Material* Assets::registerMaterial(const std::string& name, std::unique_ptr<Material> material) {
    material->setName(name);
    return (library().materials[name] = std::move(material)).get();
}

template <>
Shader* findAsset<Shader>(const std::string& name, std::string& error) {
    return Assets::shader(name, error);
}
template <>
ComputeShader* findAsset<ComputeShader>(const std::string& name, std::string& error) {
    return Assets::computeShader(name, error);
}
template <>
Mesh* findAsset<Mesh>(const std::string& name, std::string& error) {
    return Assets::mesh(name, error);
}
template <>
Texture2D* findAsset<Texture2D>(const std::string& name, std::string& error) {
    return Assets::texture(name, error);
}
// A field typed on the base Texture also resolves to a Texture2D, and shares the same library
// entry per path.
template <>
Texture* findAsset<Texture>(const std::string& name, std::string& error) {
    return Assets::texture(name, error);
}
template <>
Material* findAsset<Material>(const std::string& name, std::string& error) {
    return Assets::material(name, error);
}

}  // namespace engine
