/*
 * Builds a character-to-scan-code table at compile time and combines its entries with character
 * bytes into BIOS key codes.
 */
#include "pc/keycodes.h"

#include <array>

namespace pc {

namespace {

// Scan codes of the US layout, by character. Shifted characters share their key's code.
constexpr std::array<uint8_t, 128> kScan = [] {
    std::array<uint8_t, 128> t{};
    // Neighbouring keys have consecutive codes, so 'w', second in the row starting at 10h, gets
    // 11h. The terminator of `lower` ends the loop, so `upper` must be at least as long.
    auto row = [&t](const char* lower, const char* upper, uint8_t first) {
        for (int i = 0; lower[i]; ++i) {
            t[uint8_t(lower[i])] = uint8_t(first + i);
            t[uint8_t(upper[i])] = uint8_t(first + i);
        }
    };
    row("1234567890-=", "!@#$%^&*()_+", 0x02);
    row("qwertyuiop[]", "QWERTYUIOP{}", 0x10);
    row("asdfghjkl;'`", "ASDFGHJKL:\"~", 0x1E);
    row("\\zxcvbnm,./", "|ZXCVBNM<>?", 0x2B);
    t[' '] = 0x39;
    t['\r'] = 0x1C;
    t['\t'] = 0x0F;
    t[0x08] = 0x0E;
    t[0x1B] = 0x01;
    return t;
}();

} // namespace

uint8_t scan_code_for_char(uint8_t ch) {
    return ch < 128 ? kScan[ch] : 0;
}

uint16_t ctrl_key(char letter) {
    // Setting bit 20h folds capitals to lower case, so 'C' and 'c' both give 2E03h.
    uint8_t lower = uint8_t(letter | 0x20);
    return uint16_t(scan_code_for_char(lower) << 8 | (lower - 'a' + 1));
}

uint16_t alt_key(char letter) {
    return uint16_t(scan_code_for_char(uint8_t(letter | 0x20)) << 8);
}

} // namespace pc
