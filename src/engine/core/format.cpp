#include "engine/core/format.h"

#include <charconv>

namespace engine {

namespace {
template <class T>
std::string shortest(T value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}
}  // namespace

std::string toText(float value) {
    return shortest(value);
}
std::string toText(double value) {
    return shortest(value);
}
std::string toText(int value) {
    return shortest(value);
}
std::string toText(bool value) {
    return value ? "true" : "false";
}

}  // namespace engine
