/*
 * Decodes, counts and trims UTF-8 without reading past the end of the text. Counting and taking a
 * prefix both step through decodeUtf8, so they agree that a malformed byte is one codepoint;
 * removal scans backwards instead.
 */
#include "engine/ui/utf8.h"

namespace engine::ui {

namespace {
bool continuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}
}  // namespace

// `pos` must be below the text's size; the first byte is read unchecked.
char32_t decodeUtf8(std::string_view text, std::size_t& pos) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    int length = 0;
    char32_t value = 0;
    if (lead < 0x80) {
        ++pos;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        value = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        value = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        value = lead & 0x07;
    } else {
        ++pos;
        return 0xFFFD;
    }
    if (pos + length > text.size()) {
        ++pos;
        return 0xFFFD;
    }
    for (int i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[pos + i]);
        // Skips only the lead byte, so the byte that broke the sequence is decoded afresh next.
        if (!continuation(byte)) {
            ++pos;
            return 0xFFFD;
        }
        // Each byte adds six bits: E4 B8 AD goes 0x4, 0x138, 0x4E2D.
        value = (value << 6) | (byte & 0x3F);
    }
    pos += length;
    return value;
}

std::size_t countCodepoints(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t pos = 0; pos < text.size(); ++count) decodeUtf8(text, pos);
    return count;
}

void popCodepoint(std::string& text) {
    if (text.empty()) return;
    std::size_t start = text.size() - 1;
    // Stops at a lead byte or after four bytes.
    while (start > 0 && continuation(static_cast<unsigned char>(text[start])) && text.size() - start < 4)
        --start;
    text.erase(start);
}

std::string_view firstCodepoints(std::string_view text, std::size_t count) {
    std::size_t pos = 0;
    for (std::size_t i = 0; i < count && pos < text.size(); ++i) decodeUtf8(text, pos);
    return text.substr(0, pos);
}

}  // namespace engine::ui
