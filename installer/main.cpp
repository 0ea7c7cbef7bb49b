/*
 * Saves the screen, runs the install script and restores the screen, all through one kit object.
 */
#include "installer/main.h"

#include "installer/screen.h"
#include "installer/script.h"
#include "kit/kit.h"
#include "pc/pc.h"

namespace installer {

void program_main(pc::Pc& pc) {
    kit::Kit kit(pc);
    InstallScreen screen;
    set_up_screen(kit, screen);
    run_install_script(pc, kit);
    restore_screen(kit, screen);
}

} // namespace installer
