#pragma once

namespace pc {

// Thrown when the program ends through DOS (exit status in `status`).
struct ProgramExit {
    int status;
};

} // namespace pc
