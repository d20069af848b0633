#pragma once
// UTF-8 as the UI meets it: scene texts, typed text and input-method results. Malformed bytes decode as
// U+FFFD, one per byte, so a bad text shows boxes instead of swallowing what follows.
#include <cstddef>
#include <string>
#include <string_view>

namespace engine::ui {

// The codepoint at `pos`; advances `pos` past it.
char32_t decodeUtf8(std::string_view text, std::size_t& pos);
std::size_t countCodepoints(std::string_view text);
// Removes the last codepoint (a backspace).
void popCodepoint(std::string& text);
// The first `count` codepoints of `text`.
std::string_view firstCodepoints(std::string_view text, std::size_t count);

}  // namespace engine::ui
