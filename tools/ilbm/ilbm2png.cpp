// ilbm2png: an IFF ILBM (or PBM) picture to a PNG (or a binary PPM with --ppm).

#include "tools/ilbm/host_stream.h"
#include "tools/ilbm/ilbm_decode.h"
#include "tools/ilbm/png_io.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace {

// Printed as it stands for -h and --help. The raw string ends at the first closing parenthesis
// that is directly followed by a double quote, so the text must not contain that pair. The options
// named here are parsed by hand in main(), so the two have to be changed together.
constexpr const char* usage = R"(Usage: ilbm2png [--ppm] [INPUT [OUTPUT]]
Converts an IFF ILBM or PBM picture to a PNG, as an Amiga's display shows it:

  1 to 8 planes          an indexed PNG whose palette is the colour map
  EHB (CAMG 80h, 6 planes)  colours 32-63 are colours 0-31 at half brightness
  HAM6, HAM8 (CAMG 800h) RGB
  9 to 16 planes with a colour map, 24-bit deep, DCOL direct colour   RGB
  32-bit deep            RGBA (planes 24-31 are the alpha)
  PBM (DeluxePaint's chunky form)   indexed, one byte per pixel
  mask plane (masking 1)     RGBA, masked pixels transparent
  transparent colour (masking 2)   that palette entry transparent
Uncompressed and ByteRun1 BODYs are read. NAME, AUTH, ANNO, TEXT and (c) chunks become the
PNG texts Title, Author, Comment and Copyright; a pixel aspect other than 1:1 becomes pHYs.

Where ilbmtoppm and ffmpeg disagree, ilbm2png follows the hardware:
  - HAM rows start from colour 0 (the background colour) at each row's left, as ffmpeg does
    (ilbmtoppm starts from black).
  - A HAM8 modify takes the six new bits and keeps the two low bits of the colour before, as
    ilbmtoppm does; a HAM6 modify shows its 4 bits repeated (0-15 as 0, 17, ... 255), as
    ffmpeg does (ilbmtoppm keeps the old low bits, up to 15 apart per channel).
  - EHB colours 32-63 are always the half-bright copies, even when the colour map holds
    64 entries, as ffmpeg does (ilbmtoppm takes the stored entries 32-63).
  - Odd-width PBM rows are padded to an even length, as the format says.
Colour map entries the file lacks are black. Without a colour map, pictures of up to 4
planes take the 16 standard PC colours (as the viewer shows them), 5 to 8 planes a grey ramp,
and HAM a grey ramp of its base colours. Chunks may come in any order; odd chunks have their
pad byte; the FORM size is not trusted beyond the file.

  INPUT    the ILBM file; - or nothing for standard input
  OUTPUT   the PNG file; - or nothing for standard output
  --ppm    write a binary PPM (P6, 8 bits per channel, alpha dropped) instead of a PNG; it
           is streamed, so a picture damaged part-way leaves the rows before the damage
  -h, --help  show this help

Exit status: 0 on success, 1 on any error (the message goes to standard error).
)";

// Returns the exit status of a failure, so that callers can report and leave in one statement,
// "return fail(...)".
int fail(const std::string& message) {
    std::fprintf(stderr, "ilbm2png: %s\n", message.c_str());
    return 1;
}

// Streams the picture as a binary PPM, decoded on several threads. On damage the rows before
// it are written.
bool write_ppm(std::FILE* file, const tools::ilbm::PictureDecoder& decoder, std::string& error) {
    // The header has to be in the file before decode_rgb_rows() hands over the first block. For
    // 320 by 200 pixels it gives those two numbers and the maximum 255, and 192000 bytes of pixels
    // follow.
    std::fprintf(file, "P6\n%u %u\n255\n", decoder.width(), decoder.height());
    const std::size_t row_size = decoder.row_size(tools::ilbm::RowKind::rgb);
    // hardware_concurrency() may return 0 when the number is unknown, which is raised to 1; a
    // machine with 16 threads is held to 4.
    const unsigned threads = std::min(4u, std::max(1u, std::thread::hardware_concurrency()));
    bool written = true;
    // The sink runs on this thread, never on a worker, so `written` needs no lock. Returning false
    // after a short write stops the decoding.
    const std::uint32_t rows = tools::ilbm::decode_rgb_rows(
        decoder, threads, [&](const std::uint8_t* data, std::uint32_t count) {
            const std::size_t bytes = count * row_size;
            written = std::fwrite(data, 1, bytes, file) == bytes;
            return written;
        });
    // Tested before the row count, because a refused block also leaves `rows` below the height and
    // would be reported as damaged input.
    if (!written) {
        error = std::strerror(errno);
        return false;
    }
    // The number of complete rows is also the index of the first incomplete one: with 120 of 200
    // rows decoded the message names row 120.
    if (rows < decoder.height()) {
        error = decoder.ends_at(rows);
        return false;
    }
    return true;
}

// Opens the output only after the input has been read and planned. Opening with "wb" empties an
// existing file, so an input that fails before that point leaves the old output untouched.
int convert(bool ppm, const std::string& input, const std::string& output) {
    tools::ilbm::HostFile in = tools::ilbm::HostFile::open_input(input);
    if (!in) {
        return fail(input + ": " + std::strerror(errno));
    }
    // Declared before the decoder, so it is destroyed after it: the decoder keeps a view into
    // these bytes and does not own them.
    tools::ilbm::InputBytes bytes;
    if (!bytes.load(in.get())) {
        return fail(input + ": " + std::strerror(errno));
    }
    tools::ilbm::PictureDecoder decoder;
    std::string error;
    if (!decoder.start(bytes.bytes(), error)) {
        return fail(input + ": " + error);
    }

    if (ppm) {
        tools::ilbm::HostFile out = tools::ilbm::HostFile::open_output(output);
        if (!out) {
            return fail(output + ": " + std::strerror(errno));
        }
        const bool ok = write_ppm(out.get(), decoder, error);
        // finish() stands first in the condition so that it runs even after a failed decode. Its
        // own failure is reported only when nothing failed before, which keeps the earlier
        // message.
        if (!out.finish() && ok) {
            return fail(output + ": write failed");
        }
        return ok ? 0 : fail(input + ": " + error);
    }

    // The PNG is made in memory and written only once the whole picture has been read, so
    // that a damaged file leaves no output behind.
    const tools::ilbm::PicturePlan& plan = decoder.plan();
    // Describes the picture without its pixels; encode_png() pulls those row by row through the
    // callback below.
    tools::ilbm::Picture layout;
    layout.width = plan.width;
    layout.height = plan.height;
    layout.format = plan.format;
    if (plan.format == tools::ilbm::PixelFormat::indexed) {
        layout.palette = plan.palette;
        if (plan.transparent_index >= 0) {
            // One alpha value per palette entry, opaque except for the transparent one. With 32
            // colours and transparent index 0 that is a 0 followed by 31 times 255.
            layout.alpha.assign(layout.palette.size(), 255);
            layout.alpha[static_cast<std::size_t>(plan.transparent_index)] = 0;
        }
    }
    layout.texts = decoder.file().texts;
    layout.x_aspect = plan.x_aspect;
    layout.y_aspect = plan.y_aspect;
    std::vector<std::uint8_t> png;
    // next_row() is called with its default kind, natural, so the rows have the layout that
    // `layout.format` announces.
    const bool ok = tools::ilbm::encode_png(
        layout, [&](std::uint8_t* row, std::string& e) { return decoder.next_row(row, e); }, png,
        error);
    if (!ok) {
        return fail(input + ": " + error);
    }
    tools::ilbm::HostFile out = tools::ilbm::HostFile::open_output(output);
    if (!out) {
        return fail(output + ": " + std::strerror(errno));
    }
    const bool written = std::fwrite(png.data(), 1, png.size(), out.get()) == png.size();
    // Buffered bytes may fail to reach the file only when they are flushed, so a full count from
    // fwrite is not enough. finish() comes first so that the file is closed in either case.
    if (!out.finish() || !written) {
        return fail(output + ": write failed");
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    bool ppm = false;
    std::vector<std::string> names;
    // Options may stand before, between or after the operands. Help acts as soon as it is met, so
    // arguments behind it are not checked.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            std::fputs(usage, stdout);
            return 0;
        }
        if (arg == "--ppm") {
            // A lone "-" has size 1 and falls through to the operands, where it means standard
            // input or output.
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
    // Unwinding from convert() destroys its HostFile objects, which closes named files before the
    // message is printed.
    try {
        return convert(ppm, input, output);
    } catch (const std::bad_alloc&) {
        return fail(input + ": out of memory");
    }
}
