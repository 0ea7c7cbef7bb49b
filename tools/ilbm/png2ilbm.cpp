// png2ilbm: an indexed PNG to an IFF ILBM picture with ByteRun1 rows.

#include "io/memory_stream.h"
#include "tools/ilbm/host_stream.h"
#include "tools/ilbm/picture.h"
#include "tools/ilbm/png_io.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char* usage = R"(Usage: png2ilbm [INPUT [OUTPUT]]
Converts an indexed PNG of at most 256 colours to an IFF ILBM picture with ByteRun1 rows and
the fewest bit planes that hold its palette. The colour map is always 2^planes entries long
(the palette, then black).

  INPUT    the PNG file; - or nothing for standard input
  OUTPUT   the ILBM file; - or nothing for standard output
  -h, --help  show this help

A PNG that is not indexed can be made into one with pngquant, e.g. `pngquant 16 picture.png`.
Exit status: 0 on success, 1 on any error (the message goes to standard error).
)";

int fail(const std::string& message) {
    std::fprintf(stderr, "png2ilbm: %s\n", message.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> names;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            std::fputs(usage, stdout);
            return 0;
        }
        if (arg.size() > 1 && arg[0] == '-') {
            return fail("unknown option " + arg + " (see --help)");
        }
        names.push_back(arg);
    }
    std::string input, output;
    if (!tools::ilbm::take_operands(names, input, output)) {
        return fail("too many arguments (see --help)");
    }
    tools::ilbm::HostFile in = tools::ilbm::HostFile::open_input(input);
    if (!in) {
        return fail(input + ": " + std::strerror(errno));
    }
    tools::ilbm::IndexedPicture picture;
    std::string error;
    const bool read_ok = tools::ilbm::read_png(in.get(), picture, error);
    in.finish();
    if (!read_ok) {
        return fail(input + ": " + error);
    }

    // The writer patches sizes at the end, so build the file in memory: that serves pipes too.
    io::MemoryOutputStream encoded;
    if (!tools::ilbm::encode_picture(encoded, picture, error)) {
        return fail(input + ": " + error);
    }
    const std::vector<std::uint8_t>& bytes = encoded.bytes();

    tools::ilbm::HostFile out = tools::ilbm::HostFile::open_output(output);
    if (!out) {
        return fail(output + ": " + std::strerror(errno));
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), out.get()) == bytes.size();
    ok = out.finish() && ok;
    if (!ok) {
        return fail(output + ": " + std::strerror(errno));
    }
    return 0;
}
