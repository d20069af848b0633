#pragma once
// Asset: a render resource that is not part of a scene's object tree (meshes, materials, shaders, textures,
// compute shaders). Assets loaded from the data root belong to the asset library and live for the process;
// assets made at run time belong to whoever made them (a unique_ptr held by the component) and go when it
// drops them. Everyone else holds Ref<...>, which reads empty once the asset is gone.
#include <cstdint>
#include <string>

#include "engine/core/object.h"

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

}  // namespace engine
