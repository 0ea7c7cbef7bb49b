#include "viewer/shell/main.h"

#include "pc/pc.h"
#include "viewer/shell/interfac.h"

namespace viewer {

namespace {

constexpr const char* kBanner =
    "Vorlinde-PC  IFF Picture Viewer and Animation Player  " VORLINDE_VERSION "\n"
    "Copyright (C) 2026 The Vorlinde-PC Developers\n"
    "Picture Archive Workshop\n";

} // namespace

void program_main(pc::Pc& pc) {
    pc.write_stdout(kBanner);
    Viewer viewer(pc);
    init_user_interface(viewer);
    run_main_menu(viewer);
}

} // namespace viewer
