// ilbm2png: an IFF ILBM picture to an indexed PNG (or a binary PPM with --ppm).

#include "tools/ilbm/host_stream.h"
#include "tools/ilbm/picture.h"
#include "tools/ilbm/png_io.h"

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
  --ppm    write a binary PPM (P6, 8 bits per channel) instead of a PNG
  -h, --help  show this help

Exit status: 0 on success, 1 on any error (the message goes to standard error).
)";

bool write_ppm(std::FILE* file, const tools::ilbm::IndexedPicture& picture) {
    std::fprintf(file, "P6\n%u %u\n255\n", picture.width, picture.height);
    std::vector<std::uint8_t> line(static_cast<std::size_t>(picture.width) * 3);
    const std::uint8_t* pixel = picture.pixels.data();
    for (std::uint32_t y = 0; y < picture.height; ++y) {
        std::uint8_t* out = line.data();
        for (std::uint32_t x = 0; x < picture.width; ++x) {
            const tools::ilbm::Rgb& c = picture.palette[*pixel++];
            out[0] = c.r;
            out[1] = c.g;
            out[2] = c.b;
            out += 3;
        }
        if (std::fwrite(line.data(), 1, line.size(), file) != line.size()) {
            return false;
        }
    }
    return std::fflush(file) == 0;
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
    bool ok;
    {
        tools::ilbm::FileInputStream stream(in);
        ok = tools::ilbm::decode_picture(stream, picture, error);
    }
    if (in != stdin) {
        std::fclose(in);
    }
    if (!ok) {
        return fail(input + ": " + error);
    }

    std::FILE* out = output == "-" ? stdout : std::fopen(output.c_str(), "wb");
    if (out == nullptr) {
        return fail(output + ": " + std::strerror(errno));
    }
    if (ppm) {
        ok = write_ppm(out, picture);
        if (!ok) {
            error = std::strerror(errno);
        }
    } else {
        ok = tools::ilbm::write_png(out, picture, error);
    }
    if (out != stdout) {
        ok = (std::fclose(out) == 0) && ok;
    } else {
        ok = (std::fflush(out) == 0) && ok;
    }
    if (!ok) {
        return fail(output + ": " + (error.empty() ? "write failed" : error));
    }
    return 0;
}
