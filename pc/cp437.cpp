/*
 * Finds the CP437 byte for a Unicode code point by binary search in a table inverted and sorted at
 * compile time.
 */
#include "pc/cp437.h"

#include <algorithm>
#include <utility>

namespace pc {

namespace {

// Sorted by code point, for a binary search.
constexpr auto kReverse = [] {
    std::array<std::pair<char32_t, uint8_t>, 256> table{};
    for (int i = 0; i < 256; ++i)
        table[i] = {kCp437ToUnicode[i], uint8_t(i)};
    std::sort(table.begin(), table.end());
    return table;
}();

} // namespace

std::optional<uint8_t> unicode_to_cp437(char32_t c) {
    if (c == 0)
        return uint8_t(0);
    if (c >= 0x20 && c < 0x7F)
        return uint8_t(c);
    // The byte 0 in the key sorts first among pairs of one code point, so the search cannot land
    // past a match.
    auto it =
        std::lower_bound(kReverse.begin(), kReverse.end(), std::pair<char32_t, uint8_t>{c, 0});
    if (it != kReverse.end() && it->first == c)
        return it->second;
    return std::nullopt;
}

} // namespace pc
