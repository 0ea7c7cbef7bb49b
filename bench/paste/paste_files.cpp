// A paste of host ILBM files, whole, for timing beside the netpbm pipeline (peers.sh):
//   paste_files --make DIR                      writes DIR/src0.iff .. DIR/src3.iff
//   paste_files OUT W H SCALE SRC X Y [SRC X Y]...

#include "bench/paste/sources.h"
#include "tools/ilbm/host_stream.h"
#include "viewer/paste/paste.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace ti = tools::ilbm;

// Either writes the four generated sources to a folder, or pastes one to four ILBM files into a
// new one. For a paste, each SRC X Y triple becomes an open file, a stream over it and a position
// in the settings; then the output is opened and paste_compose runs once. Status 0 is returned
// after the output has been flushed and finished, and 1 after a failure.
int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--make") {
        for (int k = 0; k < 4; ++k) {
            const std::vector<std::uint8_t> bytes = bench_paste::make_source(k);
            const std::string name = std::string(argv[2]) + "/src" + std::to_string(k) + ".iff";
            ti::HostFile f = ti::HostFile::open_output(name);
            if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f.get()) != bytes.size() ||
                !f.finish()) {
                std::perror(name.c_str());
                return 1;
            }
        }
        return 0;
    }
    // Five arguments are fixed, counting the program's name, and the rest come in threes, so argc
    // may be 8, 11, 14 or 17. With 10, for example, the remainder of 5 / 3 is 2 and the usage is
    // printed.
    if (argc < 8 || (argc - 5) % 3 != 0 || (argc - 5) / 3 > 4) {
        std::fprintf(stderr, "usage: %s OUT WIDTH HEIGHT SCALE SRC X Y [SRC X Y]...\n", argv[0]);
        return 1;
    }
    viewer::PasteSettings s;
    s.target_width = std::uint16_t(std::atoi(argv[2]));
    s.target_height = std::uint16_t(std::atoi(argv[3]));
    s.scale = std::int16_t(std::atoi(argv[4]));
    s.source_count = std::uint16_t((argc - 5) / 3);
    // The settings hold plain pointers to these streams, and the streams read from these files, so
    // both arrays must outlive the call of paste_compose.
    std::array<std::optional<ti::HostFile>, 4> files;
    std::array<std::optional<ti::FileInputStream>, 4> inputs;
    for (int k = 0; k < s.source_count; ++k) {
        files[k].emplace(ti::HostFile::open_input(argv[5 + 3 * k]));
        if (!*files[k]) {
            std::perror(argv[5 + 3 * k]);
            return 1;
        }
        inputs[k].emplace(files[k]->get());
        s.sources[k] = &*inputs[k];
        s.x_pos[k] = std::int16_t(std::atoi(argv[6 + 3 * k]));
        s.y_pos[k] = std::int16_t(std::atoi(argv[7 + 3 * k]));
    }
    ti::HostFile out_file = ti::HostFile::open_output(argv[1]);
    if (!out_file) {
        std::perror(argv[1]);
        return 1;
    }
    std::vector<std::uint8_t> work(viewer::paste_work_bytes(s.target_width));
    ti::FileOutputStream out(out_file.get());
    s.destination = &out;
    // The order matters: the stream's bytes must be flushed to the file before the file is
    // finished.
    if (viewer::paste_compose(s, work) != 0 || !out.flush() || !out_file.finish()) {
        std::fprintf(stderr, "%s: the paste failed\n", argv[1]);
        return 1;
    }
    return 0;
}
