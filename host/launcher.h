#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pc {
class Pc;
}

namespace host {

// A program the launcher can start: its entry point runs on the PC until it ends through
// DOS (pc::ProgramExit) or returns (status 0).
struct Program {
    std::string name; // the binary's name, for messages
    std::string version;
    std::function<void(pc::Pc&)> main;
    // The installer starts on A:, the host's current directory, where its script lies.
    bool starts_on_host_directory = false;
    // The viewer opens a host directory or picture given on the command line, on a drive of
    // its own, by these keys: those opening its picture list and, given the DOS name of a
    // file in it, choosing that file. Empty for a program that takes no such argument.
    std::function<std::vector<uint16_t>(pc::Pc&, const std::string& file)> show_picture_keys;
    // What --help says first: what the program is and does, and where its drives are.
    std::string about;
    // The file the program reads first in its start directory; when it is not there the
    // launcher says where it looked before the program's own message.
    std::string start_file;
};

// Parses the launcher's options, builds the PC, shows it and runs the program.
// Returns the exit status: the program's own, 2 for a launcher error, 3 for a script
// that ran out while the program waited for a key.
int launch(const Program& program, int argc, char** argv);

} // namespace host
