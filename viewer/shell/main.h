#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pc {
class Pc;
}

namespace viewer {

// The viewer's program entry: the banner, the user interface and the main menu. It ends
// only through Exit Program.
void program_main(pc::Pc& pc);

// The keys a user presses on the main menu to open Show Picture and, given the DOS name of
// a file in its list (such as "B.IFF"), to choose that file; for a start on the picture
// drive. Only the first key when the file is not listed.
std::vector<uint16_t> show_picture_keys(pc::Pc& pc, const std::string& file);

} // namespace viewer
