// Any bytes, of any length, as a sequence file read through the PC's DOS: a file shorter
// than a record is refused and leaves the record as it was; a whole one gives a record
// whose strings all end inside their fields, which encodes and decodes to itself.

#include "pc/dos/dos.h"
#include "viewer/sequence/sequence.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

namespace fs = std::filesystem;

namespace {

// Drive C, made once per process, with its sequence directory.
struct Drive {
    fs::path root;
    pc::dos::Dos dos;
    static fs::path make() {
        std::string name = (fs::temp_directory_path() / "vorlinde-sequence-fuzz-XXXXXX").string();
        fs::path root = fs::canonical(::mkdtemp(name.data()));
        fs::create_directories(root / "sequence");
        return root;
    }
    static pc::dos::DosConfig config(const fs::path& root) {
        pc::dos::DosConfig c;
        c.drives.push_back({'C', {root}});
        return c;
    }
    Drive() : root(make()), dos(config(root)) {}
    ~Drive() {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
};

template <std::size_t N>
bool terminated(const std::array<char, N>& field) {
    return std::memchr(field.data(), '\0', N) != nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Drive drive;
    {
        std::ofstream out(drive.root / "sequence" / "FUZZ.SEQ", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    viewer::SequenceRecord record;
    viewer::set_field_text(record.filename, "FUZZ");
    record.picture_count = 77;
    const viewer::SequenceBytes before = viewer::encode_sequence(record);

    const int16_t read = viewer::read_sequence(drive.dos, record);
    if (read != (size >= viewer::kSequenceRecordSize ? 1 : 0))
        std::abort();
    if (read == 0) {
        if (viewer::encode_sequence(record) != before)
            std::abort();
        return 0;
    }
    if (!terminated(record.filename) || !terminated(record.description) ||
        !terminated(record.image_path) || !terminated(record.file_spec))
        std::abort();
    const viewer::SequenceBytes bytes = viewer::encode_sequence(record);
    if (viewer::encode_sequence(viewer::decode_sequence(bytes)) != bytes)
        std::abort();
    // What the file held, but for the last byte of a field that had no terminator.
    viewer::SequenceBytes expected;
    std::memcpy(expected.data(), data, expected.size());
    for (auto [offset, length] : {std::pair{0, 9}, {9, 41}, {50, 41}, {91, 13}})
        if (std::memchr(data + offset, 0, std::size_t(length)) == nullptr)
            expected[std::size_t(offset + length - 1)] = 0;
    if (bytes != expected)
        std::abort();
    return 0;
}
