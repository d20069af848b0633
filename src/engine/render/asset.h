#pragma once
// Asset: a render resource that is not part of a scene's object tree (meshes, materials, shaders, textures,
// compute shaders). Assets loaded from the data root belong to the asset library and live for the process;
// assets made at run time belong to whoever made them (a unique_ptr held by the component) and go when it
// drops them. Everyone else holds Ref<...>, which reads empty once the asset is gone.
#include <cstdint>
#include <string>
#include <type_traits>

#include "engine/core/describe.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"

namespace engine {

// Editor-era flags the lighting code sets on what it makes. Nothing is ever saved, so they only document
// intent, except DontUnloadUnusedAsset, which keeps an asset through scene changes (assets never unload
// here anyway).
enum class HideFlags : std::uint32_t {
    None = 0,
    HideInHierarchy = 1,
    HideInInspector = 2,
    DontSaveInEditor = 4,
    NotEditable = 8,
    DontSaveInBuild = 16,
    DontUnloadUnusedAsset = 32,
    DontSave = 52,
    HideAndDontSave = 61
};
constexpr HideFlags operator|(HideFlags a, HideFlags b) {
    return static_cast<HideFlags>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}
constexpr bool hasFlag(HideFlags set, HideFlags flag) {
    return (static_cast<std::uint32_t>(set) & static_cast<std::uint32_t>(flag)) ==
           static_cast<std::uint32_t>(flag);
}

class Asset : public Object {
public:
    const std::string& name() const { return m_name; }
    void setName(std::string name) { m_name = std::move(name); }
    HideFlags hideFlags() const { return m_hideFlags; }
    void setHideFlags(HideFlags flags) { m_hideFlags = flags; }

private:
    std::string m_name;
    HideFlags m_hideFlags = HideFlags::None;
};

// The asset a scene file names: shaders and compute shaders by their name, meshes by primitive or generator
// name ("Cube", "Tree:3"), textures and materials by path under assets/ ("textures/bark.png",
// "materials/Sky"). Null with `error` set when there is none. Defined for Shader, ComputeShader, Mesh,
// Texture, Texture2D and Material (assets.cpp).
template <class T>
T* findAsset(const std::string& name, std::string& error);
class Shader;
class ComputeShader;
class Mesh;
class Texture;
class Texture2D;
class Material;
template <>
Shader* findAsset<Shader>(const std::string&, std::string&);
template <>
ComputeShader* findAsset<ComputeShader>(const std::string&, std::string&);
template <>
Mesh* findAsset<Mesh>(const std::string&, std::string&);
template <>
Texture* findAsset<Texture>(const std::string&, std::string&);
template <>
Texture2D* findAsset<Texture2D>(const std::string&, std::string&);
template <>
Material* findAsset<Material>(const std::string&, std::string&);

// Scene-file fields holding assets: the asset's name as a string, or null for none.
template <class T>
requires std::is_base_of_v<Asset, T>
struct FieldCodec<Ref<T>> {
    static void read(Ref<T>& value, const FieldSource& src) {
        if (src.isNull()) {
            value = Ref<T>();
            return;
        }
        if (!src.isString()) src.fail("expected an asset name or null");
        std::string error;
        T* asset = findAsset<T>(src.asString(), error);
        if (!asset) src.fail(error);
        value = Ref<T>(asset);
    }
    static std::string print(const Ref<T>& value) { return value ? value->name() : "null"; }
};

}  // namespace engine
