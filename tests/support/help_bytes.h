#pragma once

// Help files built byte by byte, sound or damaged, for the tests of the help reader.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace test {

struct HelpCategoryBytes {
    int16_t number = 0;
    std::string name;                    // up to 26 bytes; 26 leaves no NUL
    std::string text;                    // the lines as they stand, "*P" and "*E" included
    std::optional<uint32_t> offset = {}; // instead of where the text lands
};

struct HelpFileBytes {
    std::string header = "*I\n";
    std::vector<HelpCategoryBytes> categories;
    bool terminator = true;
};

inline std::string help_file_bytes(const HelpFileBytes& f) {
    auto u16 = [](std::string& out, uint16_t v) {
        out += char(v & 0xFF);
        out += char(v >> 8);
    };
    auto u32 = [&](std::string& out, uint32_t v) {
        u16(out, uint16_t(v));
        u16(out, uint16_t(v >> 16));
    };
    std::string index, texts;
    const size_t start = f.header.size() + (f.categories.size() + (f.terminator ? 1 : 0)) * 32;
    for (const HelpCategoryBytes& c : f.categories) {
        u16(index, uint16_t(c.number));
        std::string name = c.name.substr(0, 26);
        name.resize(26, '\0');
        index += name;
        u32(index, c.offset.value_or(uint32_t(start + texts.size())));
        texts += c.text;
    }
    if (f.terminator) {
        index += std::string(28, '\0');
        u32(index, 0xFFFFFFFF);
    }
    return f.header + index + texts;
}

} // namespace test
