#pragma once

namespace pc {
class Pc;
}

namespace installer {

// The installer: the install screen, the script from install.001 on the current drive,
// then the user's screen again. Ends with status 0, or 1 on a fatal script error.
void program_main(pc::Pc& pc);

} // namespace installer
