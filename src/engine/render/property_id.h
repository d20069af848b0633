#pragma once
// Shader property names as small integers. Every name used with a material, a property block, the globals,
// a compute shader or a command buffer is interned once; the same name always gives the same id for the
// life of the process (so ids can be kept in fields, as the lighting code keeps its temporary-target ids).
#include <string>
#include <string_view>

namespace engine::render {

int propertyId(std::string_view name);
const std::string& propertyName(int id);

}  // namespace engine::render
