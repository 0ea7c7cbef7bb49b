#pragma once

// Builders for hand-made IFF files and helpers shared by the picture tests.

#include "io/memory_stream.h"
#include "viewer/image/ilbm.h"

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace image_test {

using Bytes = std::vector<std::uint8_t>;

inline void append(Bytes& to, const Bytes& more) {
    to.insert(to.end(), more.begin(), more.end());
}

// Written out by hand rather than with io's helpers, so that the fixtures share no fault with
// the code they test.
inline void append_be16(Bytes& to, std::uint16_t v) {
    to.push_back(static_cast<std::uint8_t>(v >> 8));
    to.push_back(static_cast<std::uint8_t>(v));
}

inline void append_be32(Bytes& to, std::uint32_t v) {
    append_be16(to, static_cast<std::uint16_t>(v >> 16));
    append_be16(to, static_cast<std::uint16_t>(v));
}

inline void append_id(Bytes& to, std::string_view id) {
    to.insert(to.end(), id.begin(), id.end());
}

enum class Pad { standard, missing };

// A chunk: identifier, size, data, and (by default) the pad byte after odd data.
inline Bytes chunk(std::string_view id, const Bytes& data, Pad pad = Pad::standard,
                   std::uint8_t pad_value = 0) {
    Bytes out;
    append_id(out, id);
    append_be32(out, static_cast<std::uint32_t>(data.size()));
    append(out, data);
    if (data.size() % 2 != 0 && pad == Pad::standard) {
        out.push_back(pad_value);
    }
    return out;
}

// FORM of `type` around the given chunks, the size counted from the bytes.
inline Bytes form(std::string_view type, std::initializer_list<Bytes> chunks) {
    Bytes body;
    append_id(body, type);
    for (const Bytes& c : chunks) {
        append(body, c);
    }
    Bytes out;
    append_id(out, "FORM");
    append_be32(out, static_cast<std::uint32_t>(body.size()));
    append(out, body);
    return out;
}

struct Bmhd {
    std::uint16_t width = 16;
    std::uint16_t height = 1;
    std::uint8_t planes = 1;
    std::uint8_t masking = 0;
    std::uint8_t compression = 0;
};

// The 20 bytes of a BMHD record, with recognisable values in the kept-only fields.
inline Bytes bmhd_data(const Bmhd& b) {
    Bytes out;
    append_be16(out, b.width);
    append_be16(out, b.height);
    append_be16(out, 0xFFFE); // x = -2
    append_be16(out, 7);      // y
    out.push_back(b.planes);
    out.push_back(b.masking);
    out.push_back(b.compression);
    out.push_back(0x80); // the pad (flags) byte, which the reader drops
    append_be16(out, 0x0102);
    out.push_back(10);
    out.push_back(11);
    append_be16(out, 320);
    append_be16(out, 200);
    return out;
}

inline Bytes bmhd(const Bmhd& b) {
    return chunk("BMHD", bmhd_data(b));
}

inline Bytes colours(std::size_t entries) {
    Bytes out;
    for (std::size_t i = 0; i < entries; ++i) {
        out.push_back(static_cast<std::uint8_t>(i * 3));
        out.push_back(static_cast<std::uint8_t>(i * 3 + 1));
        out.push_back(static_cast<std::uint8_t>(i * 3 + 2));
    }
    return out;
}

inline std::string hex(const Bytes& bytes, std::size_t limit = 64) {
    std::string out;
    char cell[4];
    for (std::size_t i = 0; i < bytes.size() && i < limit; ++i) {
        std::snprintf(cell, sizeof cell, "%02X ", bytes[i]);
        out += cell;
    }
    if (bytes.size() > limit) {
        out += "... (" + std::to_string(bytes.size()) + " bytes)";
    }
    return out;
}

inline Bytes random_bytes(std::mt19937& rng, std::size_t n, unsigned distinct = 256) {
    Bytes out(n);
    std::uniform_int_distribution<unsigned> pick(0, distinct - 1);
    for (auto& b : out) {
        b = static_cast<std::uint8_t>(pick(rng));
    }
    return out;
}

// Bytes with long and short runs mixed with noise, the material that exercises every packer
// path.
inline Bytes runny_bytes(std::mt19937& rng, std::size_t n) {
    Bytes out;
    std::uniform_int_distribution<unsigned> byte(0, 255), kind(0, 3), len(1, 200);
    while (out.size() < n) {
        const unsigned k = kind(rng);
        const std::size_t count = k == 0 ? len(rng) : k == 1 ? 1 + len(rng) % 4 : len(rng) % 9;
        const auto v = static_cast<std::uint8_t>(byte(rng));
        for (std::size_t i = 0; i < count && out.size() < n; ++i) {
            out.push_back(k == 3 ? static_cast<std::uint8_t>(byte(rng)) : v);
        }
    }
    return out;
}

} // namespace image_test
