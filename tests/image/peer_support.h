/*
 * Carries a test picture out to an external program and its answer back, so that two rasters can
 * be compared byte for byte. A generated indexed picture is turned into an RgbImage, written below
 * a ScratchDir and named in a shell command; the bytes the command prints are parsed into another
 * RgbImage. The ScratchDir also receives the error output of each command, so it must exist before
 * the first run and outlive the last. Failures of a process come back in ProcessResult and are
 * left to the caller to check.
 */
#pragma once

// Running the converters and the peer programs as processes, and the picture files they
// exchange (PPM, PBM), for the tests that compare with netpbm and ffmpeg.

#include "tools/ilbm/picture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace image_test {

struct ProcessResult {
    int status = -1; // exit status, or -1 when the process did not exit normally
    std::vector<std::uint8_t> output;
    std::string errors;
};

// A fresh directory under the test temp dir, removed at the end of the test.
class ScratchDir {
public:
    // mkdtemp replaces the X's in place, so it is given the string's own buffer. A constructor
    // cannot use ASSERT, hence ADD_FAILURE, after which the test goes on.
    ScratchDir() {
        std::string pattern = testing::TempDir() + "vorlinde-image-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) {
            ADD_FAILURE() << "cannot make a temporary directory";
        }
        path_ = pattern;
    }
    // Pass the object by reference: a copy would remove the directory as soon as the copy is
    // destroyed.
    ~ScratchDir() { std::system(("rm -rf '" + path_ + "'").c_str()); }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Runs a shell command, collecting its standard output and standard error.
inline ProcessResult run(const std::string& command, const ScratchDir& dir) {
    ProcessResult result;
    // popen gives back one stream only, so the errors go through a file, which each run
    // overwrites. The redirection is added at the end of the command and so applies to the last
    // program of a chain joined with &&.
    const std::string errors = dir.file("stderr.txt");
    std::FILE* pipe = popen((command + " 2>'" + errors + "'").c_str(), "r");
    if (pipe == nullptr) {
        return result;
    }
    std::uint8_t chunk[65536];
    std::size_t got;
    // Reads to the end before pclose, since closing the pipe earlier would cut the output short.
    while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) {
        result.output.insert(result.output.end(), chunk, chunk + got);
    }
    const int raw = pclose(pipe);
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    // Read only after pclose has waited for the shell, when the error file is complete.
    std::ifstream in(errors);
    result.errors.assign(std::istreambuf_iterator<char>(in), {});
    return result;
}

// The peers come from Debian's netpbm and ffmpeg packages; without them these tests fail.
inline bool have_program(const std::string& name) {
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// A macro and not a function, because a failed ASSERT returns from the function it stands in, and
// that has to be the test body.
#define REQUIRE_PROGRAM(name)                                                                      \
    ASSERT_TRUE(image_test::have_program(name))                                                    \
        << (name) << " is not installed (Debian packages netpbm and ffmpeg; see scripts/setup)"

inline std::vector<std::uint8_t> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

inline void write_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// Three bytes per pixel, rows from the top with no padding, so rgb holds width * height * 3 bytes.
struct RgbImage {
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
};

inline RgbImage to_rgb(const tools::ilbm::IndexedPicture& p) {
    RgbImage out{p.width, p.height, {}};
    out.rgb.reserve(p.pixels.size() * 3);
    for (std::uint8_t i : p.pixels) {
        // An index past the end of the palette gets a default Rgb instead of reading outside it.
        const tools::ilbm::Rgb c = i < p.palette.size() ? p.palette[i] : tools::ilbm::Rgb{};
        out.rgb.insert(out.rgb.end(), {c.r, c.g, c.b});
    }
    return out;
}

// Parses a binary PPM of maxval 255; false when the bytes are something else.
inline bool parse_ppm(const std::vector<std::uint8_t>& bytes, RgbImage& image) {
    std::size_t at = 0;
    auto token = [&]() {
        while (at < bytes.size() && (std::isspace(bytes[at]) || bytes[at] == '#')) {
            if (bytes[at] == '#') {
                while (at < bytes.size() && bytes[at] != '\n') {
                    ++at;
                }
            } else {
                ++at;
            }
        }
        std::string t;
        // Stops at the whitespace after the token without consuming it. After 255 exactly one byte
        // is then stepped over; skipping all whitespace there would also eat raster bytes that
        // happen to be 0x20 or 0x0A.
        while (at < bytes.size() && !std::isspace(bytes[at])) {
            t += static_cast<char>(bytes[at++]);
        }
        return t;
    };
    if (token() != "P6") {
        return false;
    }
    image.width = static_cast<std::uint32_t>(std::stoul(token()));
    image.height = static_cast<std::uint32_t>(std::stoul(token()));
    if (token() != "255") {
        return false;
    }
    ++at; // the single whitespace byte before the raster
    const std::size_t size = std::size_t{image.width} * image.height * 3;
    // Bytes after the raster are ignored. A 2 by 1 picture with the header written by write_ppm
    // has 11 header bytes and needs 6 more, 17 in all.
    if (bytes.size() < at + size) {
        return false;
    }
    image.rgb.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                     bytes.begin() + static_cast<std::ptrdiff_t>(at + size));
    return true;
}

inline void write_ppm(const std::string& path, const RgbImage& image) {
    std::string header =
        "P6\n" + std::to_string(image.width) + " " + std::to_string(image.height) + "\n255\n";
    std::vector<std::uint8_t> bytes(header.begin(), header.end());
    bytes.insert(bytes.end(), image.rgb.begin(), image.rgb.end());
    write_file(path, bytes);
}

// A PBM mask with a diagonal stripe pattern.
inline void write_pbm_mask(const std::string& path, std::uint32_t width, std::uint32_t height) {
    std::string header = "P4\n" + std::to_string(width) + " " + std::to_string(height) + "\n";
    std::vector<std::uint8_t> bytes(header.begin(), header.end());
    // A PBM row starts on a new byte, so the width is rounded up: 321 pixels take 41 bytes.
    const std::uint32_t row_bytes = (width + 7) / 8;
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t b = 0; b < row_bytes; ++b) {
            // The pattern repeats every 8 bits, so the low byte of the shifted word is F0 turned
            // right: a shift of 1 gives 78 and 4 gives 0F. Each row shifts by one more, which
            // makes the stripes slant.
            bytes.push_back(static_cast<std::uint8_t>(0xF0F0F0F0u >> ((y + b) % 8)));
        }
    }
    write_file(path, bytes);
}

// A picture with long runs, short runs and noise, over `colours` distinct colours.
inline tools::ilbm::IndexedPicture make_picture(std::uint32_t width, std::uint32_t height,
                                                std::size_t colours, std::uint32_t seed) {
    tools::ilbm::IndexedPicture p;
    p.width = width;
    p.height = height;
    for (std::size_t i = 0; i < colours; ++i) {
        p.palette.push_back({static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                             static_cast<std::uint8_t>((i * 77 + 13) & 0xFF)});
    }
    std::mt19937 rng(seed);
    std::uniform_int_distribution<std::size_t> colour(0, colours - 1);
    std::uniform_int_distribution<std::uint32_t> length(1, 90);
    p.pixels.resize(std::size_t{width} * height);
    std::size_t at = 0;
    while (at < p.pixels.size()) {
        // Each stretch is 1 to 90 pixels long and runs on across row ends. About one in three is
        // noise with a new colour for every pixel, and the others repeat c.
        const std::uint32_t n = length(rng);
        const bool noise = rng() % 3 == 0;
        const auto c = static_cast<std::uint8_t>(colour(rng));
        for (std::uint32_t i = 0; i < n && at < p.pixels.size(); ++i) {
            p.pixels[at++] = noise ? static_cast<std::uint8_t>(colour(rng)) : c;
        }
    }
    return p;
}

inline std::string quoted(const std::string& path) {
    return "'" + path + "'";
}

// Index and values of the first pixel where two rasters differ, for failure messages.
inline std::string first_difference(const RgbImage& a, const RgbImage& b) {
    if (a.width != b.width || a.height != b.height) {
        return "sizes differ: " + std::to_string(a.width) + "x" + std::to_string(a.height) +
               " and " + std::to_string(b.width) + "x" + std::to_string(b.height);
    }
    // Only the position is reported. For a width of 320, i = 963 is pixel 321, which is x 1, y 1.
    for (std::size_t i = 0; i + 2 < a.rgb.size() && i + 2 < b.rgb.size(); i += 3) {
        if (a.rgb[i] != b.rgb[i] || a.rgb[i + 1] != b.rgb[i + 1] || a.rgb[i + 2] != b.rgb[i + 2]) {
            const std::size_t px = i / 3;
            return "first difference at x " + std::to_string(px % a.width) + ", y " +
                   std::to_string(px / a.width);
        }
    }
    return a.rgb.size() == b.rgb.size() ? "same" : "raster lengths differ";
}

} // namespace image_test
