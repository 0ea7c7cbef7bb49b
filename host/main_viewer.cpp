#include "host/launcher.h"
#include "viewer/shell/main.h"

namespace {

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
    host::Program program{"vorlinde", VORLINDE_VERSION, viewer::program_main, false, true, kAbout,
                          ""};
    return host::launch(program, argc, argv);
}
