#pragma once
// Names for the cases of a parameterised test, so that each case's name is the same in every build and can
// be run by name (--gtest_filter, ctest -R): letters and digits are kept, every run of anything else becomes
// one '_', and none starts or ends a name.
#include <cstdio>
#include <string>
#include <string_view>

namespace testnames {

inline std::string caseName(std::string_view text) {
    std::string name;
    bool gap = false;
    for (const char c : text) {
        const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!kept) {
            gap = true;
            continue;
        }
        if (gap && !name.empty()) name += '_';
        gap = false;
        name += c;
    }
    return name;
}

// A number as a name part: the shortest of %g, so 0.25 reads "0.25" before caseName makes it "0_25".
inline std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

}  // namespace testnames
