/*
 * Starts the installer program through the shared launcher. main only fills in a Program and
 * returns the status that launch gives back.
 */
#include "host/launcher.h"
#include "installer/main.h"

namespace {

constexpr const char* kAbout =
    R"(Vorlinde-PC's installer: runs the install script install.001 from drive A: on a
virtual MS-DOS PC, making the directories and copying the files it names, and asking for
the next disk where it says so (F12 puts it in).

Drive A: is the host's current directory unless --drive A=DIR is given; give --drive A=
once per disk for several disks. The files go where the script says, usually under C:,
the PC's own drive (below).
)";

} // namespace

int main(int argc, char** argv) {
    // starts_on_host_directory maps A: to the current directory unless --drive gave one. With
    // show_picture_keys empty, launch refuses a directory argument with status 2.
    host::Program program{.name = "vorlinde-install",
                          .version = VORLINDE_VERSION,
                          .main = installer::program_main,
                          .starts_on_host_directory = true,
                          .show_picture_keys = {},
                          .about = kAbout,
                          .start_file = "install.001"};
    return host::launch(program, argc, argv);
}
