#include "installer/script.h"

#include "installer/text.h"
#include "pc/dos/dos.h"
#include "pc/pc.h"

#include <algorithm>

namespace installer {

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
    auto source = pc_.dos().open(source_path, pc::dos::OpenMode::Read);
    if (!source) {
        show("Error opening file %s.\n", source_path.c_str());
        return;
    }
    auto target = pc_.dos().open(destination, pc::dos::OpenMode::Write);
    if (!target) {
        show("Error creating file %s.\n", destination);
        return;
    }
    bool written = true;
    for (;;) {
        std::size_t got = source->read(buffer.data(), buffer.size());
        if (got == 0)
            break;
        if (target->write(buffer.data(), got) != got) {
            written = false;
            break;
        }
    }
    if (!target->close())
        written = false;
    source->close();
    if (!written) {
        // A file cut short is worse than none: it would look installed.
        (void)pc_.dos().remove(destination);
        show("Error creating file %s.\n", destination);
    }
}

} // namespace installer
