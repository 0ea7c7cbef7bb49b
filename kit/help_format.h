#pragma once

// The help file's layout, shared by the kit's reader and the help compiler.
//
//   "*I..." LF                      header line
//   32-byte index records           number (int16 LE), name (26 bytes, NUL-ended), offset (uint32
//   LE) a record with offset FFFFFFFFh  ends the index (so does the end of the file) category texts
//   lines; "*P" ends a page, "*E" ends the category

#include "io/byte_order.h"
#include "io/text.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kit::help_format {

constexpr std::string_view kHeaderMark = "*I";
constexpr std::string_view kPageMark = "*P";
constexpr std::string_view kEndMark = "*E";
constexpr uint32_t kTerminatorOffset = 0xFFFFFFFF;
constexpr char kCaret = '^';

constexpr std::size_t kLineBytes = 79; // a text line with its LF
constexpr int kPageRows = 23;          // the help window's interior
constexpr int kPageColumns = 78;
constexpr int kPageCrossReferences = 32;
constexpr std::size_t kNameField = 26; // 25 characters and a NUL
constexpr std::size_t kNameLength = kNameField - 1;

constexpr std::size_t kRecordBytes = 32;
using RawRecord = std::array<uint8_t, kRecordBytes>;

// The fields of an index record.
namespace record {
using Number = io::Field<int16_t, 0, std::endian::little>;
constexpr std::size_t kNameAt = 2;
using Offset = io::Le32<28>;
} // namespace record

// One index record as it stands in the file.
struct IndexRecord {
    int16_t number = 0;
    std::array<char, kNameField> name{}; // not always NUL-ended in a damaged file
    uint32_t offset = 0;

    bool is_terminator() const { return offset == kTerminatorOffset; }
    // The name up to its NUL, or all 26 bytes when it has none.
    std::string_view name_text() const {
        std::size_t n = 0;
        while (n < name.size() && name[n] != '\0')
            ++n;
        return {name.data(), n};
    }
};

constexpr IndexRecord decode_record(const RawRecord& raw) {
    const std::span<const uint8_t, kRecordBytes> bytes(raw);
    IndexRecord r;
    r.number = record::Number::load(bytes);
    for (std::size_t i = 0; i < kNameField; ++i)
        r.name[i] = char(raw[record::kNameAt + i]);
    r.offset = record::Offset::load(bytes);
    return r;
}

constexpr RawRecord encode_record(const IndexRecord& r) {
    RawRecord raw{};
    const std::span<uint8_t, kRecordBytes> bytes(raw);
    record::Number::store(bytes, r.number);
    for (std::size_t i = 0; i < kNameField; ++i)
        raw[record::kNameAt + i] = uint8_t(r.name[i]);
    record::Offset::store(bytes, r.offset);
    return raw;
}

static_assert(record::Offset::kEnd == kRecordBytes && record::kNameAt + kNameField == 28);

constexpr bool starts_with(std::string_view line, std::string_view mark) {
    return line.substr(0, mark.size()) == mark;
}

// Names compare without regard to the case of a to z only.
constexpr bool same_name(std::string_view a, std::string_view b) {
    return io::ascii_equal_ignoring_case(a, b);
}

} // namespace kit::help_format
