#pragma once
// A button's or slider's binding to a public handler of a component, as the scene file names it:
//   { "target": "Managers", "component": "MainManager", "handler": "LoadScene" }
#include <string>

#include "engine/core/class_info.h"
#include "engine/core/describe.h"
#include "engine/core/ref.h"

namespace engine {

struct Binding {
    Ref<Component> target;
    const MethodInfo* handler = nullptr;

    // Runs the handler (guarded like every callback); value-taking handlers get `value`.
    void fire(float value = 0.0f) const;
    bool bindsTo(std::string_view className, std::string_view handlerName) const;
};

template <>
struct FieldCodec<Binding> {
    static void read(Binding& binding, const FieldSource& src);
    static std::string print(const Binding& binding);
};

}  // namespace engine
