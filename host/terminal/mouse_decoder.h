#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace host::terminal {

// One mouse report of the terminal, in its SGR (1006) form: ESC [ < Cb ; Cx ; Cy M for a
// press or motion, ... m for a release.
struct MouseReport {
    enum class Action { Press, Release, Motion, WheelUp, WheelDown };
    Action action = Action::Motion;
    int button = 0; // 0 left, 1 middle, 2 right; 3 none (motion without buttons)
    int row = 0;    // the terminal cell, counted from 0
    int column = 0;
    bool shift = false, alt = false, ctrl = false;
    friend bool operator==(const MouseReport&, const MouseReport&) = default;
};

// The report that the parameters (what lies between "ESC [ <" and the final byte) and
// the final byte ('M' or 'm') make; nothing when they make none (a malformed report, a
// horizontal wheel, buttons 8 to 11).
std::optional<MouseReport> decode_sgr_mouse(std::string_view params, char final);

} // namespace host::terminal
