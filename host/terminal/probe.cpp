#include "host/terminal/probe.h"

#include <cstdio>

namespace host::terminal {

namespace {

// Pre: `reply` is CSI ? params c. True when one attribute parameter is exactly `wanted`;
// the first parameter is the terminal's class, not an attribute (a VT132 answers 4;6).
bool has_parameter(std::string_view reply, int wanted) {
    int value = 0;
    bool any = false;
    const size_t first_end = reply.find(';');
    if (first_end == std::string_view::npos)
        return false;
    for (size_t i = first_end + 1; i < reply.size(); ++i) {
        char c = reply[i];
        if (c >= '0' && c <= '9') {
            value = value * 10 + (c - '0');
            any = true;
            if (value > 100000)
                return false;
        } else {
            if (any && value == wanted)
                return true;
            value = 0;
            any = false;
        }
    }
    return false;
}

} // namespace

ProbeResult read_probe_answers(const std::vector<InputEvent>& events) {
    ProbeResult result;
    for (const InputEvent& e : events) {
        if (e.kind != InputEvent::Kind::Reply)
            continue;
        const std::string& r = e.reply;
        if (r.starts_with("\x1b_G") && r.find(";OK") != std::string::npos)
            result.kitty = true;
        if (r.starts_with("\x1b[6;") && r.ends_with("t")) {
            // CSI 6 ; height ; width t
            int h = 0, w = 0;
            if (std::sscanf(r.c_str() + 4, "%d;%dt", &h, &w) == 2 && h > 0 && w > 0 && h < 1000 &&
                w < 1000) {
                result.cell_height_px = h;
                result.cell_width_px = w;
            }
        }
        // DCS 1 + r 524742 [= value] ST: the capability is there.
        if (r.starts_with("\x1bP1+r524742"))
            result.rgb = true;
        if (r.starts_with("\x1b[?") && r.ends_with("c")) {
            result.done = true;
            if (has_parameter(r, 4))
                result.sixel = true;
        }
    }
    return result;
}

GraphicsKind choose_graphics(const ProbeResult& probe, bool inside_tmux) {
    if (inside_tmux)
        return GraphicsKind::Blocks;
    if (probe.kitty)
        return GraphicsKind::Kitty;
    if (probe.sixel)
        return GraphicsKind::Sixel;
    return GraphicsKind::Blocks;
}

} // namespace host::terminal
