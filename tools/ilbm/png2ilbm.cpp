// png2ilbm: an indexed PNG to an IFF ILBM picture with ByteRun1 rows.

#include "tools/ilbm/picture.h"
#include "tools/ilbm/png_io.h"
#include "viewer/image/memory_stream.h"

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
    if (names.size() > 2) {
        return fail("too many arguments (see --help)");
    }
    const std::string input = names.size() > 0 ? names[0] : "-";
    const std::string output = names.size() > 1 ? names[1] : "-";

    std::FILE* in = input == "-" ? stdin : std::fopen(input.c_str(), "rb");
    if (in == nullptr) {
        return fail(input + ": " + std::strerror(errno));
    }
    tools::ilbm::IndexedPicture picture;
    std::string error;
    const bool read_ok = tools::ilbm::read_png(in, picture, error);
    if (in != stdin) {
        std::fclose(in);
    }
    if (!read_ok) {
        return fail(input + ": " + error);
    }

    // The writer patches sizes at the end, so build the file in memory: that serves pipes too.
    viewer::image::MemoryOutputStream encoded;
    if (!tools::ilbm::encode_picture(encoded, picture, error)) {
        return fail(input + ": " + error);
    }
    const std::vector<std::uint8_t>& bytes = encoded.bytes();

    std::FILE* out = output == "-" ? stdout : std::fopen(output.c_str(), "wb");
    if (out == nullptr) {
        return fail(output + ": " + std::strerror(errno));
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    ok = (out != stdout ? std::fclose(out) == 0 : std::fflush(out) == 0) && ok;
    if (!ok) {
        return fail(output + ": " + std::strerror(errno));
    }
    return 0;
}
