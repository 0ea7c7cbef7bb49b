// vorlinde-demogen OUTDIR: writes the demo drive's pictures and README into OUTDIR.

#include "tools/demogen/drive.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: vorlinde-demogen OUTDIR\n");
        return 1;
    }
    const std::string problem = tools::demogen::write_drive(argv[1]);
    if (!problem.empty()) {
        std::fprintf(stderr, "vorlinde-demogen: %s\n", problem.c_str());
        return 1;
    }
    return 0;
}
