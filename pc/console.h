#pragma once

#include <cstdint>
#include <string_view>

namespace pc {

class Pc;

// Why the program has handed control to the console.
enum class Idle {
    KeyWait, // it asks for a key and the buffer is empty: return once there is one, or
             // once the mouse has done something (Mouse::event_count)
    Poll,    // it checks for a key and goes on at once; `until_us` is the next timer tick,
             // up to which a console may wait on host input when the program only polls
    Delay,   // it waits for time to pass (until the given machine time)
};

// The seam between the PC and whatever shows it: a terminal, a window or nothing.
// The PC calls it whenever the program waits; the console shows the display as it
// stands, puts host input into the PC's keyboard buffer and returns.
class Console {
public:
    virtual ~Console() = default;

    virtual void idle(Pc& pc, Idle why, uint64_t until_us) = 0;
    // The speaker starts sounding `hz`, or falls silent for 0.
    virtual void speaker(Pc&, uint32_t hz) { (void)hz; }
    // Bytes the program wrote to DOS standard output.
    virtual void program_output(std::string_view text) { (void)text; }
};

// Thrown out of the program when the session must end (the process exits, or a
// scripted session has run out of lines). Carries the exit status.
struct SessionEnd {
    int status;
};

} // namespace pc
