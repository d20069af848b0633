#pragma once
// The values an enumeration may take, listed once beside its declaration. A scene file may give a field
// of that type only one of them; any other number is refused, never cast into a value nothing handles:
//
//   template <> struct EnumValues<LightShadows> {
//       static constexpr LightShadows list[] = {LightShadows::None, LightShadows::Hard, LightShadows::Soft};
//   };
namespace engine {

template <class E>
struct EnumValues;  // static constexpr E list[]

}  // namespace engine
