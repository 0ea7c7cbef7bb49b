/*
 * Starts the picture viewer through the shared launcher, by handing launch a filled-in Program.
 */
#include "host/launcher.h"
#include "viewer/shell/main.h"

namespace {

// The leading "  or:" continues the usage line, since usage_text puts this text straight after it.
constexpr const char* kAbout = R"(  or:  vorlinde [OPTION]... DIR|FILE
Vorlinde-PC's picture viewer: shows IFF ILBM pictures, plays sequences of them as
animations, edits sequences and composes pictures, on a virtual MS-DOS PC.

Drive C: is the PC's own drive (below, or --drive C=DIR); Show Picture lists its
\PICTURE directory. `vorlinde DIR` shows the pictures of the host directory DIR (and
`vorlinde FILE` that picture) on a drive of its own, read-only, and opens Show Picture
on it. --drive D=DIR maps any other host directory.
)";

} // namespace

int main(int argc, char** argv) {
    // Supplying show_picture_keys is what lets launch accept DIR or FILE. The empty start_file
    // turns off its check for a missing one.
    host::Program program{.name = "vorlinde",
                          .version = VORLINDE_VERSION,
                          .main = viewer::program_main,
                          .starts_on_host_directory = false,
                          .show_picture_keys = viewer::show_picture_keys,
                          .about = kAbout,
                          .start_file = ""};
    return host::launch(program, argc, argv);
}
