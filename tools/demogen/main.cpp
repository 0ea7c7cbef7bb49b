// vorlinde-demogen OUTDIR: writes the demo drive's pictures and README into OUTDIR.
// vorlinde-demogen --icon FILE.IFF: writes the program's icon, masked, as an ILBM picture.

#include "tools/demogen/art.h"
#include "tools/demogen/drive.h"
#include "tools/demogen/ilbm_out.h"

#include <cstdio>
#include <fstream>
#include <string>

namespace {

// The mask gets one entry per pixel, in the canvas's own order, set for every colour index but 0,
// so index 0 is the part of the icon left out by the mask.
int write_icon(const char* path) {
    const tools::demogen::Canvas icon = tools::demogen::program_icon();
    tools::demogen::PictureFormat format;
    format.mask.resize(icon.pixels.size());
    for (std::size_t i = 0; i < icon.pixels.size(); ++i) {
        format.mask[i] = icon.pixels[i] != 0;
    }
    const std::vector<std::uint8_t> bytes = tools::demogen::encode_ilbm(icon, format);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // A failed open or a failed write leaves the stream in a failed state, so this one test after
    // the flush covers all three steps.
    if (!out.flush()) {
        std::fprintf(stderr, "vorlinde-demogen: cannot write %s\n", path);
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--icon") {
        return write_icon(argv[2]);
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: vorlinde-demogen OUTDIR | --icon FILE.IFF\n");
        return 1;
    }
    // write_drive reports by text: an empty string means success, and anything else is the message
    // to print before exiting with 1.
    const std::string problem = tools::demogen::write_drive(argv[1]);
    if (!problem.empty()) {
        std::fprintf(stderr, "vorlinde-demogen: %s\n", problem.c_str());
        return 1;
    }
    return 0;
}
