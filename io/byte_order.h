#pragma once

// Byte order: 16- and 32-bit values stored big-endian (IFF files) or little-endian (the PC's
// own memory and files), as loads and stores on bytes, as reads and writes on streams, and as
// the fields of on-disk records.

#include "io/stream.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>

namespace io {

constexpr uint16_t load_be16(const uint8_t* p) {
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}
constexpr uint32_t load_be32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}
constexpr uint16_t load_le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
constexpr uint32_t load_le32(const uint8_t* p) {
    return p[0] | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

constexpr void store_be16(uint8_t* p, uint16_t value) {
    p[0] = static_cast<uint8_t>(value >> 8);
    p[1] = static_cast<uint8_t>(value);
}
constexpr void store_be32(uint8_t* p, uint32_t value) {
    store_be16(p, static_cast<uint16_t>(value >> 16));
    store_be16(p + 2, static_cast<uint16_t>(value));
}
constexpr void store_le16(uint8_t* p, uint16_t value) {
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
}
constexpr void store_le32(uint8_t* p, uint32_t value) {
    store_le16(p, static_cast<uint16_t>(value));
    store_le16(p + 2, static_cast<uint16_t>(value >> 16));
}

// Stream reads: false (value untouched) when the stream ends first.
bool read_be16(InputStream& in, uint16_t& value);
bool read_be32(InputStream& in, uint32_t& value);
bool read_le16(InputStream& in, uint16_t& value);
bool read_le32(InputStream& in, uint32_t& value);

void write_be16(OutputStream& out, uint16_t value);
void write_be32(OutputStream& out, uint32_t value);
void write_le16(OutputStream& out, uint16_t value);
void write_le32(OutputStream& out, uint32_t value);

// One field of an on-disk record: its type (8, 16 or 32 bits, signed or not), its byte offset
// and its byte order. A record is a namespace of fields beside its size, e.g.
//
//     namespace bmhd {
//     inline constexpr std::size_t kSize = 20;
//     using Width = io::Field<uint16_t, 0, std::endian::big>;
//     }
//     d.width = bmhd::Width::load(record); // record: std::span<const uint8_t, bmhd::kSize>
//
// A field that does not lie inside the record's size fails to compile.
template <typename T, std::size_t Offset, std::endian Order>
struct Field {
    static_assert(std::is_integral_v<T> && (sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4));
    using Unsigned = std::make_unsigned_t<T>;
    static constexpr std::size_t kOffset = Offset;
    static constexpr std::size_t kEnd = Offset + sizeof(T);

    template <std::size_t N>
    static constexpr T load(std::span<const uint8_t, N> record) requires(N != std::dynamic_extent &&
                                                                         kEnd <= N) {
        const uint8_t* p = record.data() + Offset;
        if constexpr (sizeof(T) == 1) {
            return static_cast<T>(p[0]);
        } else if constexpr (sizeof(T) == 2) {
            return static_cast<T>(Order == std::endian::big ? load_be16(p) : load_le16(p));
        } else {
            return static_cast<T>(Order == std::endian::big ? load_be32(p) : load_le32(p));
        }
    }
    template <std::size_t N>
    static constexpr void store(std::span<uint8_t, N> record,
                                T value) requires(N != std::dynamic_extent && kEnd <= N) {
        uint8_t* p = record.data() + Offset;
        const auto bits = static_cast<Unsigned>(value);
        if constexpr (sizeof(T) == 1) {
            p[0] = bits;
        } else if constexpr (sizeof(T) == 2) {
            Order == std::endian::big ? store_be16(p, bits) : store_le16(p, bits);
        } else {
            Order == std::endian::big ? store_be32(p, bits) : store_le32(p, bits);
        }
    }
};

template <std::size_t Offset>
using U8 = Field<uint8_t, Offset, std::endian::big>;
template <std::size_t Offset>
using Be16 = Field<uint16_t, Offset, std::endian::big>;
template <std::size_t Offset>
using Be16s = Field<int16_t, Offset, std::endian::big>;
template <std::size_t Offset>
using Be32 = Field<uint32_t, Offset, std::endian::big>;
template <std::size_t Offset>
using Le16 = Field<uint16_t, Offset, std::endian::little>;
template <std::size_t Offset>
using Le32 = Field<uint32_t, Offset, std::endian::little>;

} // namespace io
