#include "viewer/sequence/sequence.h"

#include "io/byte_order.h"
#include "kit/kit.h"
#include "pc/dos/dos.h"
#include "pc/keycodes.h"
#include "pc/pc.h"

#include <cstring>
#include <string>

namespace viewer {

namespace {

constexpr std::string_view kDirectory = "sequence\\";
constexpr std::string_view kExtension = ".seq";
// Beside the file while it is replaced; neither matches the chooser's "*.SEQ".
constexpr std::string_view kNewExtension = ".SQ$";
constexpr std::string_view kOldExtension = ".SQ~";
constexpr uint8_t kShadowAttr = 0x08; // the viewer's window shadow

// The record's numbers on disk; its strings lie at their offsets in SequenceRecord.
namespace layout {
using PictureCount = io::Field<int16_t, 104, std::endian::little>;
using ReservedWord = io::Field<int16_t, 106, std::endian::little>;
using ReservedTail = io::Le32<108>;
} // namespace layout
static_assert(layout::ReservedTail::kEnd == kSequenceRecordSize);

template <std::size_t N>
void store_chars(uint8_t* at, const std::array<char, N>& field) {
    std::memcpy(at, field.data(), N);
}
template <std::size_t N>
void load_chars(const uint8_t* at, std::array<char, N>& field) {
    std::memcpy(field.data(), at, N);
    if (std::memchr(field.data(), '\0', N) == nullptr)
        field[N - 1] = '\0';
}

std::string path_with(const SequenceRecord& record, std::string_view extension) {
    std::string path(kDirectory);
    path += field_text(record.filename);
    path += extension;
    return path;
}

bool exists(pc::dos::Dos& dos, const std::string& path) {
    return dos.stat(path).ok();
}

// Writes the whole record to a new file; false (and no file left) when it cannot. The file
// takes its name only once it is whole, so not even the end of the program on the disk's
// Abort leaves a part of one behind.
bool write_new_file(pc::dos::Dos& dos, const std::string& path, const SequenceBytes& bytes) {
    auto file = dos.open(path, pc::dos::OpenMode::Replace);
    if (!file)
        return false;
    bool written = file->write(bytes.data(), bytes.size()) == bytes.size();
    bool closed = file->close().ok();
    if (written && closed)
        return true;
    (void)dos.remove(path);
    return false;
}

// Puts the new file in place of the old one, keeping the old one until the new one has
// its name.
bool replace_file(pc::dos::Dos& dos, const std::string& fresh, const std::string& target,
                  const std::string& old) {
    if (!exists(dos, target))
        return dos.rename(fresh, target).ok();
    if (exists(dos, old) && !dos.remove(old))
        return false;
    if (!dos.rename(target, old))
        return false;
    if (!dos.rename(fresh, target)) {
        (void)dos.rename(old, target);
        return false;
    }
    (void)dos.remove(old);
    return true;
}

// The form's colours.
constexpr uint8_t kFrameAttr = 0x3F;    // bright white on cyan: border, titles, labels
constexpr uint8_t kFieldAttr = 0x31;    // blue on cyan
constexpr uint8_t kEditingAttr = 0x71;  // blue on light grey
constexpr uint8_t kQuestionAttr = 0x1F; // bright white on blue

// A hidden number of the form: decimal, from the left, blank-filled, cut to 3.
std::string three_digits(int16_t value) {
    std::string text = std::to_string(value);
    text.resize(3, ' ');
    return text;
}

// Leading blanks, an optional sign, digits up to the first other character; 0 for none.
int16_t number_of(std::string_view text) {
    std::size_t i = text.find_first_not_of(' ');
    if (i == std::string_view::npos)
        return 0;
    bool negative = text[i] == '-';
    if (text[i] == '-' || text[i] == '+')
        ++i;
    int value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = (value * 10 + (text[i] - '0')) % 0x10000;
    return int16_t(negative ? -value : value);
}

// The working texts of one call of the form.
struct SequenceTexts {
    std::string filename, description, file_spec, image_path;
    std::string picture_count, reserved_word;
};

// One round of the form. True when finished, with `by_f10` telling how.
bool run_form(kit::Kit& kit, kit::WindowId window, SequenceTexts& t, kit::StartMode start,
              bool& by_f10) {
    using kit::field_flag::kRequired;
    using kit::field_flag::kTrimLeading;
    using kit::field_flag::kTrimTrailing;
    constexpr uint16_t kTrimBoth = kTrimLeading | kTrimTrailing;
    kit::Form form(kit, 4, kFieldAttr, kEditingAttr);
    form.set_options(kit::FormOptions::InsertMode | kit::FormOptions::UpDownMove);
    kit.print_at(window, 1, 1, "Filename:", kFrameAttr);
    kit.print_at(window, 2, 1, "Description:", kFrameAttr);
    kit.print_at(window, 5, 1, "File Spec:", kFrameAttr);
    kit.print_at(window, 6, 1, "Image Path:", kFrameAttr);
    form.add({.row = 1,
              .column = 11,
              .text = &t.filename,
              .picture = std::string(8, 'X'),
              .flags = kRequired | kTrimBoth,
              .tag = 1,
              .start = start});
    form.add({.row = 3,
              .column = 4,
              .text = &t.description,
              .picture = std::string(39, '*'),
              .flags = kTrimBoth,
              .tag = 2,
              .start = start});
    form.add({.row = 5,
              .column = 12,
              .text = &t.file_spec,
              .picture = std::string(12, 'W'),
              .flags = kRequired | kTrimBoth,
              .tag = 6,
              .start = start});
    form.add({.row = 7,
              .column = 4,
              .text = &t.image_path,
              .picture = std::string(40, 'F'),
              .flags = kRequired | kTrimBoth,
              .tag = 3,
              .start = start});
    form.set_key_function([&kit, &by_f10] { return sequence_key_filter(kit, &by_f10); });
    return form.run(1) >= 1;
}

// "Is this information correct?" with Y proposed; the answer in upper case.
char confirm(kit::Kit& kit) {
    auto id =
        kit.open_window({10, 17, 14, 61, kit::BorderStyle::Single, kQuestionAttr, kQuestionAttr});
    if (!id)
        return 0;
    kit.set_shadow(true, kShadowAttr);
    kit.print("\n");
    kit::print_centred_controls(kit, "Is this information correct? \x1B"
                                     "A\x3E"
                                     "Y\b");
    kit.clear_keys();
    char answer = char(kit::to_upper(uint8_t(kit::ask_char(kit, "YyNn>", 'Y'))));
    kit.close_window();
    return answer;
}

} // namespace

SequenceBytes encode_sequence(const SequenceRecord& r) {
    SequenceBytes b{};
    store_chars(&b[offsetof(SequenceRecord, filename)], r.filename);
    store_chars(&b[offsetof(SequenceRecord, description)], r.description);
    store_chars(&b[offsetof(SequenceRecord, image_path)], r.image_path);
    store_chars(&b[offsetof(SequenceRecord, file_spec)], r.file_spec);
    std::span<uint8_t, kSequenceRecordSize> record(b);
    layout::PictureCount::store(record, r.picture_count);
    layout::ReservedWord::store(record, r.reserved_word);
    layout::ReservedTail::store(record, r.reserved_tail);
    return b;
}

SequenceRecord decode_sequence(std::span<const uint8_t, kSequenceRecordSize> b) {
    SequenceRecord r;
    load_chars(&b[offsetof(SequenceRecord, filename)], r.filename);
    load_chars(&b[offsetof(SequenceRecord, description)], r.description);
    load_chars(&b[offsetof(SequenceRecord, image_path)], r.image_path);
    load_chars(&b[offsetof(SequenceRecord, file_spec)], r.file_spec);
    r.picture_count = layout::PictureCount::load(b);
    r.reserved_word = layout::ReservedWord::load(b);
    r.reserved_tail = layout::ReservedTail::load(b);
    return r;
}

std::string sequence_path(const SequenceRecord& record) {
    return path_with(record, kExtension);
}

int16_t read_sequence(pc::dos::Dos& dos, SequenceRecord& record) {
    auto file = dos.open(sequence_path(record), pc::dos::OpenMode::Read);
    if (!file)
        return 0;
    SequenceBytes bytes{};
    // A short file would leave part of the record as it was: refuse it whole.
    if (file->read(bytes.data(), bytes.size()) != bytes.size())
        return file->error() ? -1 : 0;
    record = decode_sequence(bytes);
    return 1;
}

bool write_sequence(kit::Kit& kit, const SequenceRecord& record) {
    pc::dos::Dos& dos = kit.pc().dos();
    std::string target = sequence_path(record);
    std::string fresh = path_with(record, kNewExtension);
    std::string old = path_with(record, kOldExtension);
    auto status = dos.stat(target);
    // DOS does not write over a read-only file; neither does the rename below.
    bool read_only = status && (status->attributes & pc::dos::attr::read_only) != 0;
    bool saved = !read_only && write_new_file(dos, fresh, encode_sequence(record)) &&
                 replace_file(dos, fresh, target, old);
    if (!saved) {
        if (exists(dos, fresh))
            (void)dos.remove(fresh);
        kit.error_box("Could not save the sequence file.");
    }
    return saved;
}

int16_t choose_sequence(kit::Kit& kit, SequenceRecord& record) {
    pc::dos::Dos& dos = kit.pc().dos();
    {
        auto probe = dos.open("sequence\\NUL", pc::dos::OpenMode::Write);
        if (!probe) {
            kit.error_box("Sequence directory does not exist.");
            return 0;
        }
    }
    kit::FilePickRequest request;
    request.window = {{10, 10, 20, 40, kit::BorderStyle::Double, 0x1F, 0x17}, 0x79, [&kit] {
                          kit.set_shadow(true, kShadowAttr);
                      }};
    request.pattern = "sequence\\*.SEQ";
    request.title_shows_path = true;
    request.list_directories = false;
    request.offer_parent = false;
    auto path = kit::pick_file(kit, request);
    if (!path) {
        switch (path.error()) {
        case kit::KitError::NoMatchingFile:
            kit.error_box("Could not find any sequence files.");
            break;
        case kit::KitError::DirectoryNotEntered:
            kit.error_box("Could not find sequence directory.");
            break;
        default: break;
        }
        return 0;
    }
    const std::string file_name = path->substr(path->find_last_of('\\') + 1);
    std::string name = file_name;
    if (auto dot = name.find_last_of('.'); dot != std::string::npos)
        name.resize(dot);
    record = SequenceRecord{};
    set_field_text(record.filename, name);
    // A file that vanished leaves the record blank for a new sequence of that name; one the
    // disk cannot read must not pass for a blank one that saving would then write over.
    if (read_sequence(dos, record) < 0) {
        record = SequenceRecord{};
        kit.error_box("Could not read the sequence file " + file_name + ".");
        return 0;
    }
    return 1;
}

uint16_t sequence_key_filter(kit::Kit& kit, bool* was_f10) {
    uint16_t key = kit.get_key();
    if (was_f10)
        *was_f10 = key == pc::key::kF10;
    return key == pc::key::kF10 ? pc::key::kCtrlEnter : key;
}

void edit_sequence(kit::Kit& kit, SequenceRecord& record, EditMode mode) {
    auto window = kit.open_window({7, 9, 17, 69, kit::BorderStyle::Single, kFrameAttr, kFieldAttr});
    if (!window)
        return;
    kit.set_shadow(true, kShadowAttr);
    kit.border_text(kit::BorderEdge::Bottom, 3, "\xB4 F10 = Finished \xC3", kFrameAttr);
    kit.border_text(kit::BorderEdge::Bottom, 43, "\xB4 ESC = Abort \xC3", kFrameAttr);
    SequenceTexts t;
    if (mode == EditMode::New) {
        kit.set_title("\xB4 New Sequence \xC3", kit::TitleAlign::Left, kFrameAttr);
        record = SequenceRecord{};
    } else {
        kit.set_title("\xB4 Edit Sequence \xC3", kit::TitleAlign::Left, kFrameAttr);
        t.filename = field_text(record.filename);
        t.description = field_text(record.description);
        t.file_spec = field_text(record.file_spec);
        t.image_path = field_text(record.image_path);
        t.picture_count = three_digits(record.picture_count);
        t.reserved_word = three_digits(record.reserved_word);
    }
    kit::StartMode start = mode == EditMode::New ? kit::StartMode::Blank : kit::StartMode::Show;
    char answer = 0;
    for (;;) {
        bool by_f10 = false;
        if (!run_form(kit, *window, t, start, by_f10))
            break;
        answer = by_f10 ? 'Y' : confirm(kit);
        if (answer == 'Y')
            break;
        // The form comes back with the texts as typed.
        start = kit::StartMode::Show;
    }
    if (answer == 'Y') {
        set_field_text(record.filename, t.filename);
        set_field_text(record.description, t.description);
        set_field_text(record.file_spec, t.file_spec);
        set_field_text(record.image_path, t.image_path);
        record.picture_count = number_of(t.picture_count);
        record.reserved_word = number_of(t.reserved_word);
        write_sequence(kit, record);
    }
    kit.close_window();
}

} // namespace viewer
