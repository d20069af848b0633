#pragma once
// How a component class describes itself, once, for the scene loader, the scheduler, button bindings and
// the scenario runner:
//
//   void MainManager::describe(engine::Describe<MainManager>& d) {
//       d.field("Setting", &MainManager::Setting);
//       d.handler("QuitMain", &MainManager::QuitMain);
//       d.delayed("PlayerTs1", &MainManager::PlayerTs1);
//       d.staticField("LH", &MainManager::LH);
//   }
//   engine::registerComponent<MainManager>("MainManager");   // in the folder's list of components
//
// Field types are read and printed by FieldCodec<F>; engine subsystems specialise it for their own types
// (assets, bindings) next to those types.
#include <cmath>
#include <limits>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/class_info.h"
#include "engine/core/component.h"
#include "engine/core/enum_values.h"
#include "engine/core/field_source.h"
#include "engine/core/format.h"
#include "engine/core/game_object.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"

namespace engine {

template <class F, class Enable = void>
struct FieldCodec;  // static void read(F&, const FieldSource&); static std::string print(const F&);

template <>
struct FieldCodec<bool> {
    static void read(bool& value, const FieldSource& src) {
        if (!src.isBool()) src.fail("expected true or false");
        value = src.asBool();
    }
    static std::string print(bool value) { return toText(value); }
};

// A whole number that an I can hold; anything else is refused rather than cut down to fit.
template <class I>
I readWhole(const FieldSource& src, const char* expected) {
    if (!src.isInteger()) src.fail(expected);
    const double wide = src.asNumber();
    const double lowest = static_cast<double>(std::numeric_limits<I>::min());
    const double highest = static_cast<double>(std::numeric_limits<I>::max());
    if (wide < lowest || !(wide < highest + 1.0))
        src.fail("value " + toText(wide) + " is out of range " + toText(lowest) + " to " + toText(highest));
    return static_cast<I>(src.asInteger());
}

template <class F>
struct FieldCodec<F, std::enable_if_t<std::is_integral_v<F> && !std::is_same_v<F, bool>>> {
    static void read(F& value, const FieldSource& src) { value = readWhole<F>(src, "expected an integer"); }
    static std::string print(F value) { return toText(static_cast<int>(value)); }
};

template <class F>
struct FieldCodec<F, std::enable_if_t<std::is_enum_v<F>>> {
    static void read(F& value, const FieldSource& src) {
        using Number = std::underlying_type_t<F>;
        const Number number = readWhole<Number>(src, "expected an integer (enumeration value)");
        std::string listed;
        for (F candidate : EnumValues<F>::list) {
            if (static_cast<Number>(candidate) == number) {
                value = candidate;
                return;
            }
            listed += (listed.empty() ? "" : ", ") + std::to_string(static_cast<long long>(candidate));
        }
        src.fail("value " + std::to_string(static_cast<long long>(number)) + " is not one of " + listed);
    }
    static std::string print(F value) { return toText(static_cast<int>(value)); }
};

template <class F>
struct FieldCodec<F, std::enable_if_t<std::is_floating_point_v<F>>> {
    static void read(F& value, const FieldSource& src) {
        if (!src.isNumber()) src.fail("expected a number");
        const double number = src.asNumber();
        if (std::abs(number) > static_cast<double>(std::numeric_limits<F>::max()))
            src.fail("number " + toText(number) + " is out of range");
        value = static_cast<F>(number);
    }
    static std::string print(F value) { return toText(value); }
};

template <>
struct FieldCodec<std::string> {
    static void read(std::string& value, const FieldSource& src) {
        if (!src.isString()) src.fail("expected a string");
        value = src.asString();
    }
    static std::string print(const std::string& value) { return value; }
};

// Vectors and colours: arrays of 2, 3 or 4 numbers ([r, g, b] colours get alpha 1).
template <int N>
struct FieldCodec<glm::vec<N, float, glm::defaultp>> {
    using V = glm::vec<N, float, glm::defaultp>;
    static void read(V& value, const FieldSource& src) {
        const bool colourWithoutAlpha = N == 4 && src.isArray() && src.size() == 3;
        if (!src.isArray() || (src.size() != static_cast<size_t>(N) && !colourWithoutAlpha))
            src.fail("expected an array of " + std::to_string(N) + " numbers");
        for (size_t i = 0; i < src.size(); ++i) {
            auto element = src.at(i);
            FieldCodec<float>::read(value[static_cast<int>(i)], *element);
        }
        if (colourWithoutAlpha) value[N - 1] = 1.0f;
    }
    static std::string print(const V& value) {
        std::string text;
        for (int i = 0; i < N; ++i) text += (i ? " " : "") + toText(value[i]);
        return text;
    }
};

template <class E>
struct FieldCodec<std::vector<E>> {
    static void read(std::vector<E>& value, const FieldSource& src) {
        if (!src.isArray()) src.fail("expected an array");
        value.clear();
        value.resize(src.size());
        for (size_t i = 0; i < src.size(); ++i) FieldCodec<E>::read(value[i], *src.at(i));
    }
    static std::string print(const std::vector<E>& value) {
        std::string text = "[";
        for (size_t i = 0; i < value.size(); ++i) text += (i ? ", " : "") + FieldCodec<E>::print(value[i]);
        return text + "]";
    }
};

// References by object path; a component reference takes that object's first component of the type.
template <class T>
struct FieldCodec<Ref<T>> {
    static void read(Ref<T>& value, const FieldSource& src) {
        if (src.isNull()) {
            value = Ref<T>();
            return;
        }
        if (!src.isString()) src.fail("expected an object path or null");
        GameObject& object = src.resolveObject(src.asString());
        if constexpr (std::is_same_v<T, GameObject>) {
            value = Ref<T>(&object);
        } else {
            T* component = object.getComponent<T>();
            if (!component) src.fail("object '" + src.asString() + "' has no " + classInfoOf<T>().name);
            value = Ref<T>(component);
        }
    }
    static std::string print(const Ref<T>& value) {
        T* target = value.get();
        if (!target) return "null";
        if constexpr (std::is_same_v<T, GameObject>) {
            return target->path();
        } else {
            return target->gameObject().path();
        }
    }
};

// Lets every Ref inside a field know the field's name, for the missing-reference line.
template <class F>
void nameRefs(F&, const char*) {}
template <class T>
void nameRefs(Ref<T>& ref, const char* field) {
    ref.setFieldName(field);
}
template <class E>
void nameRefs(std::vector<E>& list, const char* field) {
    for (auto& element : list) nameRefs(element, field);
}

// The target of a reference field, for tools that follow fields (the scenario runner).
template <class F>
Object* refTarget(const F&, size_t) {
    return nullptr;
}
template <class T>
Object* refTarget(const Ref<T>& ref, size_t) {
    return ref.get();
}
template <class T>
Object* refTarget(const std::vector<Ref<T>>& list, size_t index) {
    return index < list.size() ? list[index].get() : nullptr;
}

// The bounds a field declares (FieldInfo::min/max) hold for a number and for each element of a vector or
// colour, compared in the field's own precision: 0.1 is a float field's 0.1f.
template <class F>
void checkBounds(const F& value, const FieldSource& src, const FieldInfo& self) {
    if constexpr (std::is_arithmetic_v<F> && !std::is_same_v<F, bool>) {
        // Printed as the field holds it: a float field's 1e30 is "1e+30".
        auto shown = [&] {
            if constexpr (std::is_floating_point_v<F>)
                return toText(value);
            else
                return toText(static_cast<double>(value));
        };
        if (self.minimum && value < static_cast<F>(*self.minimum))
            src.fail("value " + shown() + " is below the minimum " + toText(*self.minimum));
        if (self.maximum && value > static_cast<F>(*self.maximum))
            src.fail("value " + shown() + " is above the maximum " + toText(*self.maximum));
    }
}
template <int N>
void checkBounds(const glm::vec<N, float, glm::defaultp>& value, const FieldSource& src,
                 const FieldInfo& self) {
    // A colour given as [r, g, b] has no alpha in the file to name; its alpha is 1.
    for (size_t i = 0; i < src.size() && i < static_cast<size_t>(N); ++i)
        checkBounds(value[static_cast<int>(i)], *src.at(i), self);
}

template <class T>
class Describe {
public:
    explicit Describe(ClassInfo& info) : m_info(info) {}

    // A field of T or of one of its bases.
    template <class F, class C>
    FieldInfo& field(const char* name, F C::*member) {
        static_assert(std::is_base_of_v<C, T>);
        FieldInfo info;
        info.name = name;
        info.load = [member](Component& c, const FieldSource& src, const FieldInfo& self) {
            F value{};
            FieldCodec<F>::read(value, src);
            checkBounds(value, src, self);
            static_cast<C&>(static_cast<T&>(c)).*member = std::move(value);
        };
        info.print = [member](const Component& c) {
            return FieldCodec<F>::print(static_cast<const C&>(static_cast<const T&>(c)).*member);
        };
        info.nameRefs = [member](Component& c, const char* fieldName) {
            nameRefs(static_cast<C&>(static_cast<T&>(c)).*member, fieldName);
        };
        info.target = [member](const Component& c, size_t index) {
            return refTarget(static_cast<const C&>(static_cast<const T&>(c)).*member, index);
        };
        m_info.fields.push_back(std::move(info));
        return m_info.fields.back();
    }

    // A public method that buttons can be bound to.
    template <class C>
    void handler(const char* name, void (C::*method)()) {
        static_assert(std::is_base_of_v<C, T>);
        m_info.handlers.push_back(
            {name, [method](Component& c) { (static_cast<C&>(static_cast<T&>(c)).*method)(); }, {}});
    }
    // A public method that sliders' value-changed can be bound to.
    template <class C>
    void handler(const char* name, void (C::*method)(float)) {
        static_assert(std::is_base_of_v<C, T>);
        m_info.handlers.push_back({name, {}, [method](Component& c, float v) {
                                       (static_cast<C&>(static_cast<T&>(c)).*method)(v);
                                   }});
    }
    // A method that delayed calls may name.
    template <class C>
    void delayed(const char* name, void (C::*method)()) {
        static_assert(std::is_base_of_v<C, T>);
        m_info.delayedTargets.push_back(
            {name, [method](Component& c) { (static_cast<C&>(static_cast<T&>(c)).*method)(); }, {}});
    }
    // A process-wide static: printable by name, restorable to the value it holds now (its launch value).
    template <class F>
    void staticField(const char* name, F* address) {
        const F launchValue = *address;
        m_info.statics.push_back({name, [address] { return FieldCodec<F>::print(*address); },
                                  [address, launchValue] { *address = launchValue; }});
    }

    // Describes the fields and methods of a base class into this class.
    template <class B>
    void inherit() {
        static_assert(std::is_base_of_v<B, T>);
        Describe<B> base(m_info);
        B::describe(base);
    }

private:
    ClassInfo& m_info;
};

template <class T, class = void>
struct HasDescribe : std::false_type {};
template <class T>
struct HasDescribe<T, std::void_t<decltype(T::describe(std::declval<Describe<T>&>()))>> : std::true_type {};

template <class T>
bool registerComponent(const char* name) {
    ClassInfo info;
    info.name = name;
    info.type = typeid(T);
    if constexpr (!std::is_abstract_v<T>) info.create = [] { return std::make_unique<T>(); };
    ClassInfo& registered = ClassRegistry::add(std::move(info));
    if constexpr (HasDescribe<T>::value) {
        Describe<T> d(registered);
        T::describe(d);
    }
    return true;
}

}  // namespace engine
