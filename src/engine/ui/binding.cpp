/*
 * Turns the three names of a scene entry into a component reference and a handler, then calls that
 * handler when a widget fires. FieldCodec::read() does all the name lookups once, so fire() needs
 * only the two stored pointers.
 */
#include "engine/ui/binding.h"

#include "engine/core/guard.h"

namespace engine {

void Binding::fire(float value) const {
    Component* component = target.get();
    // An unset binding, or one whose component is gone, does nothing.
    if (!component || !handler) return;
    guarded(*component, handler->name, [&] {
        // A handler without callWithValue drops the value.
        if (handler->callWithValue)
            handler->callWithValue(*component, value);
        else
            handler->call(*component);
    });
}

bool Binding::bindsTo(std::string_view className, std::string_view handlerName) const {
    const Component* component = target.get();
    return component && handler && component->className() == className && handler->name == handlerName;
}

void FieldCodec<Binding>::read(Binding& binding, const FieldSource& src) {
    if (!src.isObject()) src.fail("expected {\"target\", \"component\", \"handler\"}");
    auto targetPath = src.member("target");
    auto className = src.member("component");
    auto handlerName = src.member("handler");
    if (!targetPath->isString()) targetPath->fail("expected an object path");
    if (!className->isString()) className->fail("expected a component class name");
    if (!handlerName->isString()) handlerName->fail("expected a handler name");
    GameObject& object = src.resolveObject(targetPath->asString());
    Component* component = nullptr;
    // The first component of the class wins, so a second one of the same class on the object
    // cannot be bound.
    for (const auto& c : object.components())
        if (c->className() == className->asString()) {
            component = c.get();
            break;
        }
    if (!component)
        className->fail("object '" + targetPath->asString() + "' has no " + className->asString());
    const MethodInfo* handler = component->classInfo().findHandler(handlerName->asString());
    if (!handler)
        handlerName->fail("unknown handler '" + handlerName->asString() + "' of " + className->asString());
    // Both lookups have succeeded by here: the code relies on fail() not returning, and so stores
    // no half-filled binding.
    binding.target = Ref<Component>(component);
    binding.handler = handler;
}

std::string FieldCodec<Binding>::print(const Binding& binding) {
    const Component* component = binding.target.get();
    if (!component || !binding.handler) return "null";
    return component->className() + "." + binding.handler->name;
}

}  // namespace engine
