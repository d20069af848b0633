#pragma once
// Number to text, one way everywhere: integers in decimal, floats in the shortest form that reads back
// to the same value (13 -> "13", 0.5 -> "0.5").
#include <string>

namespace engine {

std::string toText(float value);
std::string toText(double value);
std::string toText(int value);
std::string toText(bool value);  // "true" / "false"

}  // namespace engine
