#include "host/launcher.h"
#include "installer/main.h"

int main(int argc, char** argv) {
    host::Program program{"vorlinde-install", VORLINDE_VERSION, installer::program_main, true};
    return host::launch(program, argc, argv);
}
