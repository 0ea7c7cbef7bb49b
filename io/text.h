#pragma once

// Text as bytes: UTF-8 and ASCII case, the same everywhere and without the C library's locale.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace io {

// Appends the UTF-8 form of `c` (1 to 4 bytes).
void append_utf8(std::string& out, char32_t c);

// One step of decoding UTF-8 from the front of some bytes.
struct Utf8Step {
    // Bytes the step takes: the whole sequence, or the malformed bytes to drop (the bytes up
    // to, not including, the first that does not belong); 0 only when `bytes` is empty.
    std::size_t length = 0;
    std::optional<char32_t> code_point; // none for malformed bytes
    bool cut_short = false; // the sequence runs past the bytes given (more may be coming)
};
Utf8Step decode_utf8(std::span<const uint8_t> bytes);
inline Utf8Step decode_utf8(std::string_view text) {
    return decode_utf8(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

constexpr char ascii_upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
constexpr uint8_t ascii_upper(uint8_t c) {
    return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 'a' + 'A') : c;
}
std::string ascii_upper(std::string_view text);

// Equal letter for letter, ASCII letters compared in upper case.
constexpr bool ascii_equal_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (ascii_upper(a[i]) != ascii_upper(b[i])) {
            return false;
        }
    }
    return true;
}

} // namespace io
