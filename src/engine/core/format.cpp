#include "engine/core/format.h"

#include <charconv>
#include <cmath>

namespace engine {

namespace {
// Shortest round-trip text. Everyday magnitudes print as plain decimals ("100000", "0.0001"), as the
// general format prints them; only magnitudes below 1e-4 or from `plainBelow` up take an exponent
// ("1e-07", "1e+20").
template <class T>
std::string shortest(T value, T plainBelow) {
    char buffer[64];
    const T magnitude = std::abs(value);
    const bool plain = magnitude == 0 || (magnitude >= static_cast<T>(1e-4) && magnitude < plainBelow);
    const auto result = plain ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed)
                              : std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}
}  // namespace

std::string toText(float value) {
    return shortest(value, 1e7f);
}
std::string toText(double value) {
    return shortest(value, 1e15);
}
std::string toText(int value) {
    char buffer[16];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}
std::string toText(bool value) {
    return value ? "true" : "false";
}

}  // namespace engine
