#pragma once

namespace pc {
class Pc;
}

namespace viewer {

// The viewer's program entry: the banner, the user interface and the main menu. It ends
// only through Exit Program.
void program_main(pc::Pc& pc);

} // namespace viewer
