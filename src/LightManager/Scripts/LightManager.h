#pragma once
// LightManager<T>: the scene-wide registry through which the fog finds its lights (T = FogLight) and its
// ellipsoids (T = FogEllipsoid) every frame without searching the scene. A concrete registry component
// (LightManagerFogLights, LightManagerFogEllipsoids) sits once in every scene that uses fog; registrants add
// themselves when enabled and take themselves out when disabled, and the fog only reads.
//
// The operations are static so that callers need no reference to the registry. Main thread only.
#include <cstddef>
#include <functional>
#include <unordered_set>

#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/ref.h"

template <class T>
class LightManager : public engine::Component {
public:
    // Identity of the component object: its handle outlives the object, so a destroyed entry can still be
    // found and removed, and the set never holds one component twice.
    struct RefHash {
        std::size_t operator()(const engine::Ref<T>& ref) const {
            return std::hash<const void*>()(ref.handle().get());
        }
    };
    struct RefEqual {
        bool operator()(const engine::Ref<T>& a, const engine::Ref<T>& b) const {
            return a.handle() == b.handle();
        }
    };
    // No order callers may rely on; a consumer uses the order of one enumeration.
    using Container = std::unordered_set<engine::Ref<T>, RefHash, RefEqual>;

    // The registry's set; without a registry an empty set (entries may be destroyed: skip those).
    static const Container& Get() {
        static const Container kNone;
        LightManager* instance = Instance();
        return instance ? instance->m_Container : kNone;
    }

    // False, storing nothing, when the scene has no registry; true otherwise, also when `t` was there
    // already.
    static bool Add(T* t) {
        LightManager* instance = Instance();
        if (!instance) return false;
        instance->m_Container.insert(engine::Ref<T>(t));
        return true;
    }

    static void Remove(T* t) {
        if (LightManager* instance = Instance()) instance->m_Container.erase(engine::Ref<T>(t));
    }

    // This registry component's own set (a second registry of the same type in a scene keeps an empty one).
    const Container& container() const { return m_Container; }

private:
    // The search is costly, so its result is cached; a cached registry that was destroyed with its scene
    // reads as empty and the next call searches the new scene.
    static LightManager* Instance() {
        if (!s_Instance) {
            LightManager* found = nullptr;
            if (engine::Engine::exists() && engine::Engine::current().hasScene())
                found = engine::Engine::current().scene().template findFirstObjectOfType<LightManager>();
            s_Instance = engine::Ref<LightManager>(found);
        }
        return s_Instance.get();
    }

    static inline engine::Ref<LightManager> s_Instance;
    Container m_Container;
};
