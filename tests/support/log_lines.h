#pragma once
// Reading the engine's in-memory log from tests: how often a line was written, counted from a mark so a
// test sees only what it caused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>

#include "engine/core/log.h"

namespace testlog {

// Where the log stands now; pass it to count() to look only at later lines.
inline std::size_t mark() {
    return engine::Log::lines().size();
}

// Lines from `from` on that read exactly `text`.
inline std::size_t count(const std::string& text, std::size_t from = 0) {
    const auto& lines = engine::Log::lines();
    std::size_t found = 0;
    for (std::size_t i = std::max(from, lines.first()); i < lines.size(); ++i) found += lines[i].text == text;
    return found;
}

// Whether exactly one line was written from `from` on and it holds `part`; when not, says what was written.
inline ::testing::AssertionResult wroteOneLineHolding(const std::string& part, std::size_t from) {
    const auto& lines = engine::Log::lines();
    if (lines.size() != from + 1)
        return ::testing::AssertionFailure() << lines.size() - from << " lines written, not one";
    if (lines.back().text.find(part) == std::string::npos)
        return ::testing::AssertionFailure()
               << "\"" << lines.back().text << "\" does not hold \"" << part << "\"";
    return ::testing::AssertionSuccess();
}

}  // namespace testlog
