#include "installer/script.h"

#include "installer/text.h"
#include "pc/dos/dos.h"
#include "pc/pc.h"

#include <algorithm>

namespace installer {

namespace {

// Why a destination could not be made, where there is more to say than that it could not:
// a disk that is full or write-protected, a file that may not be replaced.
std::string reason(pc::dos::DosError error) {
    if (error == pc::dos::DosError::PathNotFound || error == pc::dos::DosError::FileNotFound)
        return "";
    return std::string(": ") + pc::dos::describe(error);
}

} // namespace

void Interpreter::copy_file(std::string_view file_name, std::string_view directory) {
    // The destination name lives in a zero-filled far block with room for both strings, a
    // separator and the terminator, the copy buffer in another.
    std::string joined = join_path(directory, file_name);
    pc::FarBlock name_block =
        pc_.heap().allocate(uint32_t(directory.size() + file_name.size() + 2));
    pc::FarBlock buffer_block = name_block ? pc_.heap().allocate(kCopyBufferBytes) : pc::FarBlock{};
    if (!name_block || !buffer_block)
        fatal("Out of memory.\n");
    auto name_bytes = name_block.bytes();
    std::fill(name_bytes.begin(), name_bytes.end(), uint8_t(0));
    std::copy(joined.begin(), joined.end(), name_bytes.begin());
    const char* destination = reinterpret_cast<const char*>(name_bytes.data());
    auto buffer = buffer_block.bytes().first(kCopyBufferBytes);

    std::string source_path(source_name(file_name));
    pc::dos::Dos& dos = pc_.dos();
    auto source = dos.open(source_path, pc::dos::OpenMode::Read);
    if (!source) {
        show("Error opening file %s.\n", source_path.c_str());
        return;
    }
    // A file copied onto itself would be lost; it is left alone before anything is written.
    const auto source_id = dos.identity(source_path);
    if (source_id && dos.identity(destination) == source_id) {
        show("Not copied: %s is the file itself.\n", destination);
        return;
    }
    // The copy takes the destination's name only when it is whole: until then, and for good
    // if it fails, an old file of that name stays as it was.
    auto target = dos.open(destination, pc::dos::OpenMode::Replace);
    if (!target) {
        show("Error creating file %s%s.\n", destination, reason(target.error()).c_str());
        return;
    }
    for (;;) {
        const std::size_t got = source->read(buffer.data(), buffer.size());
        if (got == 0 && source->error()) {
            target->discard();
            show("Error reading file %s: %s.\n", source_path.c_str(),
                 pc::dos::describe(source->fault()));
            return;
        }
        if (got == 0)
            break;
        if (target->write(buffer.data(), got) != got)
            break;
    }
    auto closed = target->close();
    source->close();
    if (!closed)
        show("Error creating file %s%s.\n", destination, reason(closed.error()).c_str());
}

} // namespace installer
