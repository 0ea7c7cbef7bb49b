// png2ilbm: a PNG to an IFF ILBM picture with ByteRun1 rows.

#include "tools/ilbm/host_stream.h"
#include "tools/ilbm/ilbm_encode.h"
#include "tools/ilbm/png_io.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

// Printed with fputs, not as a format, so a % in it would need no escape. The option names are
// matched by hand in main, so a new option has to be added in both places.
constexpr const char* usage =
    R"(Usage: png2ilbm [--ham6 | --ham8 | --deep] [--mask] [INPUT [OUTPUT]]
Converts a PNG to an IFF ILBM picture with ByteRun1 rows.

Without a form option the picture is stored indexed, in the fewest bit planes that hold its
colours (at most 256: an indexed PNG's palette, or the distinct colours of any other PNG), with
a colour map of 2^planes entries (the palette, then black).

  --ham6   hold-and-modify in 6 planes (CAMG 800h): 16 base colours, and each pixel either
           the nearest base colour or the colour before it with one 4-bit component changed
  --ham8   the same in 8 planes: 64 base colours and 6-bit changes that keep the two low
           bits of the colour before
  --deep   24-bit RGB in 24 planes; 32 planes (planes 24-31 the alpha) when the PNG has
           transparent pixels and --mask is not given
  --mask   a mask plane (masking 1) from the PNG's alpha: pixels less than half opaque are
           masked. Without it, an indexed picture's transparent pixels share one transparent
           colour (masking 2) and other forms drop the alpha (--deep keeps it as planes)
HAM rows start from colour 0 at each row's left, as the display does. The PNG texts Title,
Author, Copyright and Comment (or Description) become NAME, AUTH, (c) and ANNO chunks; a
pHYs pixel aspect becomes the BMHD aspect.

  INPUT    the PNG file; - or nothing for standard input
  OUTPUT   the ILBM file; - or nothing for standard output
  -h, --help  show this help

A picture of more than 256 colours needs --deep, --ham6 or --ham8, or an indexed PNG made
first, e.g. with `pngquant 16 picture.png`. The viewer shows 16 colours (4 planes) at most:
a picture written with more planes draws a warning on standard error.
Exit status: 0 on success, 1 on any error (the message goes to standard error).
)";

// Returns the exit status, so that callers can write `return fail(...)`. The message is an
// argument to %s, so a % in a file name is printed as it stands.
int fail(const std::string& message) {
    std::fprintf(stderr, "png2ilbm: %s\n", message.c_str());
    return 1;
}

// The viewer's graphics modes show 16 colours (4 bit planes): a picture written with more
// is fine for other programs, but the user should know before copying it to the PC.
void warn_beyond_the_viewer(const std::string& input, const std::vector<std::uint8_t>& bytes) {
    // Our writer puts the BMHD first: its planes byte is the 9th of the chunk's data.
    constexpr std::size_t kPlanesAt = 12 + 8 + 8;
    // Offset 28 is 12 bytes of FORM header, 8 of chunk header and 8 of width, height and x and y
    // position. The size test comes first, so the comparison at 12 and the read at 28 both stay
    // inside the buffer.
    if (bytes.size() <= kPlanesAt || std::memcmp(&bytes[12], "BMHD", 4) != 0) {
        return;
    }
    const unsigned planes = bytes[kPlanesAt];
    // Taken from the finished file, so it covers every form: a picture of 5 planes draws the
    // warning, and so does one of 24. The exit status stays the same.
    if (planes > 4) {
        std::fprintf(stderr,
                     "png2ilbm: warning: %s: %u bit planes; the viewer shows 16 colours (4 planes) "
                     "at most. Reduce the picture first for it, e.g. `pngquant 16 picture.png`.\n",
                     input.empty() ? "-" : input.c_str(), planes);
    }
}

// Reads and encodes completely before the output is opened, so a bad PNG, or one that cannot be
// encoded, leaves an existing output file alone.
int convert(const tools::ilbm::EncodeOptions& options, const std::string& input,
            const std::string& output) {
    tools::ilbm::HostFile in = tools::ilbm::HostFile::open_input(input);
    if (!in) {
        return fail(input + ": " + std::strerror(errno));
    }
    tools::ilbm::Picture picture;
    std::string error;
    const bool read_ok = tools::ilbm::read_png(in.get(), picture, error);
    // Runs after success and failure alike, which is why read_ok is tested only afterwards.
    in.finish();
    if (!read_ok) {
        return fail(input + ": " + error);
    }
    // Built in memory, so that pipes serve as well as files.
    std::vector<std::uint8_t> bytes;
    if (!tools::ilbm::encode_ilbm(picture, options, bytes, error)) {
        return fail(input + ": " + error);
    }
    warn_beyond_the_viewer(input, bytes);
    tools::ilbm::HostFile out = tools::ilbm::HostFile::open_output(output);
    if (!out) {
        return fail(output + ": " + std::strerror(errno));
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), out.get()) == bytes.size();
    // finish() stands on the left so that it runs even after a short fwrite; with the operands
    // swapped, && would skip it.
    ok = out.finish() && ok;
    if (!ok) {
        return fail(output + ": " + std::strerror(errno));
    }
    return 0;
}

} // namespace

// Arguments are taken from left to right: --help ends the run with status 0 as soon as it is met,
// and an unknown option before it ends the run with status 1. Files are opened only after all
// arguments have passed.
int main(int argc, char** argv) {
    tools::ilbm::EncodeOptions options;
    // Counts options, not distinct forms, so --ham6 given twice is refused as well.
    int forms = 0;
    std::vector<std::string> names;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            std::fputs(usage, stdout);
            return 0;
        }
        if (arg == "--ham6") {
            options.form = tools::ilbm::IlbmForm::ham6;
            ++forms;
        } else if (arg == "--ham8") {
            options.form = tools::ilbm::IlbmForm::ham8;
            ++forms;
        } else if (arg == "--deep") {
            options.form = tools::ilbm::IlbmForm::deep;
            ++forms;
        } else if (arg == "--mask") {
            options.mask = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            // A lone - is one character long and goes to the operands instead; a file whose name
            // starts with - can be given as ./-name.
            return fail("unknown option " + arg + " (see --help)");
        } else {
            names.push_back(arg);
        }
    }
    if (forms > 1) {
        return fail("--ham6, --ham8 and --deep exclude each other (see --help)");
    }
    std::string input, output;
    if (!tools::ilbm::take_operands(names, input, output)) {
        return fail("too many arguments (see --help)");
    }
    // Memory use grows with the picture; a failed allocation in convert becomes a message and
    // status 1 here instead of ending in std::terminate.
    try {
        return convert(options, input, output);
    } catch (const std::bad_alloc&) {
        return fail(input + ": out of memory");
    }
}
