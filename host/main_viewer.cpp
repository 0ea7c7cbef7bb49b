#include "host/launcher.h"
#include "viewer/shell/main.h"

int main(int argc, char** argv) {
    host::Program program{"vorlinde", VORLINDE_VERSION, viewer::program_main, false, true};
    return host::launch(program, argc, argv);
}
