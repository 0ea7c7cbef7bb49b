/*
 * Converts between code points and UTF-8 bytes and upper-cases ASCII text, with no state between
 * calls: a caller decodes a whole text by dropping each step's length from the front and calling
 * again.
 */
#include "io/text.h"

namespace io {

void append_utf8(std::string& out, char32_t c) {
    auto byte = [&](uint32_t value) { out.push_back(static_cast<char>(value)); };
    if (c < 0x80) {
        byte(c);
    } else if (c < 0x800) {
        byte(0xC0 | (c >> 6));
        byte(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        byte(0xE0 | (c >> 12));
        byte(0x80 | ((c >> 6) & 0x3F));
        byte(0x80 | (c & 0x3F));
    } else {
        byte(0xF0 | (c >> 18));
        byte(0x80 | ((c >> 12) & 0x3F));
        byte(0x80 | ((c >> 6) & 0x3F));
        byte(0x80 | (c & 0x3F));
    }
}

Utf8Step decode_utf8(std::span<const uint8_t> bytes) {
    if (bytes.empty()) {
        return {};
    }
    const uint8_t lead = bytes[0];
    if (lead < 0x80) {
        return {1, lead};
    }
    const std::size_t length = (lead & 0xE0) == 0xC0   ? 2
                               : (lead & 0xF0) == 0xE0 ? 3
                               : (lead & 0xF8) == 0xF0 ? 4
                                                       : 0;
    if (length == 0) {
        return {1, std::nullopt}; // a continuation byte or no lead at all
    }
    // The mask keeps the lead's payload bits: 0x1F, 0x0F or 0x07 for 2, 3 or 4 bytes. E2 82 AC
    // starts as 0x02, then becomes 0x82 and 0x20AC.
    char32_t c = lead & (0x3F >> (length - 1));
    for (std::size_t i = 1; i < length; ++i) {
        if (i >= bytes.size()) {
            return {i, std::nullopt, true};
        }
        if ((bytes[i] & 0xC0) != 0x80) {
            // The byte that does not fit is left for the next step: E2 41 drops one byte, then 41
            // decodes as "A".
            return {i, std::nullopt};
        }
        c = (c << 6) | (bytes[i] & 0x3F);
    }
    return {length, c};
}

std::string ascii_upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        c = ascii_upper(c);
    }
    return out;
}

} // namespace io
