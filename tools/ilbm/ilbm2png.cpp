// ilbm2png: an IFF ILBM picture to an indexed PNG (or a binary PPM with --ppm).

#include "tools/ilbm/host_stream.h"
#include "tools/ilbm/picture.h"
#include "tools/ilbm/png_io.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char* usage = R"(Usage: ilbm2png [--ppm] [INPUT [OUTPUT]]
Converts an IFF ILBM picture (1 to 8 bit planes, masked or not, uncompressed or ByteRun1)
to an indexed PNG whose palette is the picture's colour map.

  INPUT    the ILBM file; - or nothing for standard input
  OUTPUT   the PNG file; - or nothing for standard output
  --ppm    write a binary PPM (P6, 8 bits per channel) instead of a PNG; it is
           streamed, so a picture damaged part-way leaves the rows before the damage
  -h, --help  show this help

Exit status: 0 on success, 1 on any error (the message goes to standard error).
)";

// Streams the picture as a binary PPM, one picture row at a time.
bool write_ppm(std::FILE* file, tools::ilbm::PictureReader& reader, std::string& error) {
    std::fprintf(file, "P6\n%u %u\n255\n", reader.width(), reader.height());
    // Each colour as 4 bytes; storing all 4 and advancing by 3 needs one spare byte per line.
    std::array<std::uint32_t, 256> colour{};
    for (std::size_t i = 0; i < reader.palette().size(); ++i) {
        const tools::ilbm::Rgb& c = reader.palette()[i];
        colour[i] = std::uint32_t{c.r} | std::uint32_t{c.g} << 8 | std::uint32_t{c.b} << 16;
    }
    const std::size_t line_bytes = std::size_t{reader.width()} * 3;
    std::vector<std::uint8_t> line(line_bytes + 1);
    for (std::uint32_t y = 0; y < reader.height(); ++y) {
        const std::uint8_t* index = reader.next_row(error);
        if (index == nullptr) {
            return false;
        }
        std::uint8_t* out = line.data();
        for (std::uint32_t x = 0; x < reader.width(); ++x) {
            std::memcpy(out, &colour[index[x]], 4);
            out += 3;
        }
        if (std::fwrite(line.data(), 1, line_bytes, file) != line_bytes) {
            error = std::strerror(errno);
            return false;
        }
    }
    return true;
}

int fail(const std::string& message) {
    std::fprintf(stderr, "ilbm2png: %s\n", message.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    bool ppm = false;
    std::vector<std::string> names;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            std::fputs(usage, stdout);
            return 0;
        }
        if (arg == "--ppm") {
            ppm = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return fail("unknown option " + arg + " (see --help)");
        } else {
            names.push_back(arg);
        }
    }
    std::string input, output;
    if (!tools::ilbm::take_operands(names, input, output)) {
        return fail("too many arguments (see --help)");
    }
    tools::ilbm::HostFile in = tools::ilbm::HostFile::open_input(input);
    if (!in) {
        return fail(input + ": " + std::strerror(errno));
    }
    // A PPM streams row by row, but a PNG is written only once the whole picture has been
    // read, so that a damaged file leaves no output behind.
    tools::ilbm::FileInputStream stream(in.get());
    tools::ilbm::PictureReader reader;
    std::string error;
    tools::ilbm::IndexedPicture picture;
    bool ok =
        ppm ? reader.start(stream, error) : tools::ilbm::decode_picture(stream, picture, error);
    if (!ok) {
        return fail(input + ": " + error);
    }

    tools::ilbm::HostFile out = tools::ilbm::HostFile::open_output(output);
    if (!out) {
        return fail(output + ": " + std::strerror(errno));
    }
    ok = ppm ? write_ppm(out.get(), reader, error)
             : tools::ilbm::write_png(out.get(), picture, error);
    ok = out.finish() && ok;
    if (!ok) {
        return fail((error.empty() ? output + ": write failed" : input + ": " + error));
    }
    return 0;
}
