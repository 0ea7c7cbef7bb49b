#pragma once

// Sequence files: one 112-byte record in "sequence\NAME.seq" below the current directory,
// the chooser over them, and the form that creates and edits them.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace pc::dos {
class Dos;
}
namespace kit {
class Kit;
}

namespace viewer {

// One sequence definition, laid out as the file holds it. Numbers are little-endian on
// disk; the bytes are encoded and decoded field by field, never dumped.
struct SequenceRecord {
    std::array<char, 9> filename{};     // base name of its file, NUL-terminated
    std::array<char, 41> description{}; // free text
    std::array<char, 41> image_path{};  // the directory of its pictures
    std::array<char, 13> file_spec{};   // a DOS pattern, stored and edited only
    int16_t picture_count = 0;          // set by find_pictures
    int16_t reserved_word = 0;          // never interpreted, carried through an edit
    uint32_t reserved_tail = 0;         // never interpreted, kept unchanged
};

inline constexpr std::size_t kSequenceRecordSize = 112;
static_assert(sizeof(SequenceRecord) == kSequenceRecordSize);
static_assert(offsetof(SequenceRecord, filename) == 0);
static_assert(offsetof(SequenceRecord, description) == 9);
static_assert(offsetof(SequenceRecord, image_path) == 50);
static_assert(offsetof(SequenceRecord, file_spec) == 91);
static_assert(offsetof(SequenceRecord, picture_count) == 104);
static_assert(offsetof(SequenceRecord, reserved_word) == 106);
static_assert(offsetof(SequenceRecord, reserved_tail) == 108);

using SequenceBytes = std::array<uint8_t, kSequenceRecordSize>;

// The record as the file's bytes, and back. Decoding ends every string inside its field:
// a field without a NUL loses its last byte to one, so no copy runs past it.
SequenceBytes encode_sequence(const SequenceRecord& record);
SequenceRecord decode_sequence(std::span<const uint8_t, kSequenceRecordSize> bytes);

// The text of a string field, up to its NUL (or its end).
template <std::size_t N>
std::string field_text(const std::array<char, N>& field) {
    std::size_t n = 0;
    while (n < N && field[n] != '\0')
        ++n;
    return std::string(field.data(), n);
}
// Puts `text` (cut to N - 1 characters) and its NUL into the field; bytes after the NUL
// stay as they were.
template <std::size_t N>
void set_field_text(std::array<char, N>& field, std::string_view text) {
    std::size_t n = std::min(text.size(), N - 1);
    for (std::size_t i = 0; i < n; ++i)
        field[i] = text[i];
    field[n] = '\0';
}

// "sequence\" + filename + ".seq".
std::string sequence_path(const SequenceRecord& record);

// Reads the file named by the record's `filename` into the whole record. 1 when it was
// read; 0 when it cannot be opened or holds fewer than 112 bytes, -1 when the disk could
// not read it (the record is then unchanged).
int16_t read_sequence(pc::dos::Dos& dos, SequenceRecord& record);

// Writes the record's file. The bytes go to a new file beside it, which replaces the old
// one only once all 112 are written, so a failure never destroys a sequence that was
// there. A failure is shown in the kit's error box; false then.
bool write_sequence(kit::Kit& kit, const SequenceRecord& record);

// Lets the user pick one of the sequence files and reads it. 1 when one was chosen (the
// record holds its base name, and what the file holds if it could be opened); 0 when none
// was, or the disk could not read the chosen one, the reason shown in an error box unless
// the user left the list.
int16_t choose_sequence(kit::Kit& kit, SequenceRecord& record);

// The sequence form. `mode` 0 makes a new sequence (the record is cleared), 1 edits the
// record given; the record is saved with write_sequence when the user confirms.
enum class EditMode : int16_t { New = 0, Edit = 1 };
void edit_sequence(kit::Kit& kit, SequenceRecord& record, EditMode mode);

// The sequence form's key function: the next key, with F10 given as Ctrl+Enter (the
// kit's key for finishing a form); `was_f10`, when given, tells whether it was F10.
uint16_t sequence_key_filter(kit::Kit& kit, bool* was_f10 = nullptr);

} // namespace viewer
