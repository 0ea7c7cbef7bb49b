#include "host/terminal/colour_choice.h"

#include <array>
#include <cstdio>
#include <term.h>

namespace host::terminal {

namespace {

constexpr std::array<uint8_t, 6> kCubeLevels{0, 95, 135, 175, 215, 255};

bool says_true_colour(const std::string& colorterm) {
    return colorterm == "truecolor" || colorterm == "24bit";
}

} // namespace

ColourDepth choose_depth(const ColourEvidence& e) {
    if (says_true_colour(e.colorterm))
        return ColourDepth::TrueColour;
    if (e.inside_tmux) {
        // tmux draws what its client can show, and every tmux has 256 colours.
        return e.tmux_rgb.value_or(false) ? ColourDepth::TrueColour : ColourDepth::Colour256;
    }
    if (e.terminal_rgb || e.terminfo_rgb)
        return ColourDepth::TrueColour;
    if (e.terminfo_colours >= 256 || e.term.find("256color") != std::string::npos)
        return ColourDepth::Colour256;
    return ColourDepth::Ansi16;
}

void read_terminfo(const std::string& term, ColourEvidence& evidence) {
    if (term.empty())
        return;
    int status = 0;
    // No output descriptor: only the database is read, nothing is sent.
    if (setupterm(term.c_str(), -1, &status) != 0) // ERR
        return;
    // tigetflag: 1 present, 0 absent, -1 not a flag name this entry knows.
    evidence.terminfo_rgb =
        tigetflag(const_cast<char*>("RGB")) == 1 || tigetflag(const_cast<char*>("Tc")) == 1;
    int colours = tigetnum(const_cast<char*>("colors"));
    evidence.terminfo_colours = colours > 0 ? colours : 0;
    del_curterm(cur_term);
    cur_term = nullptr;
}

std::optional<bool> ask_tmux_for_rgb() {
    // A fixed command: nothing from outside goes into it.
    FILE* p = ::popen("tmux display-message -p '#{client_termfeatures}' 2>/dev/null", "r");
    if (!p)
        return std::nullopt;
    std::string out;
    char buf[256];
    while (size_t n = std::fread(buf, 1, sizeof buf, p))
        out.append(buf, n);
    int status = ::pclose(p);
    if (status != 0 || out.empty())
        return std::nullopt;
    // A comma-separated list such as "256,RGB,bpaste,clipboard".
    size_t start = 0;
    while (start <= out.size()) {
        size_t end = out.find_first_of(",\n", start);
        if (end == std::string::npos)
            end = out.size();
        if (out.compare(start, end - start, "RGB") == 0)
            return true;
        start = end + 1;
    }
    return false;
}

int colour_distance(pc::Rgb a, pc::Rgb b) {
    int mean_r = (int(a.r) + int(b.r)) / 2;
    int dr = int(a.r) - int(b.r);
    int dg = int(a.g) - int(b.g);
    int db = int(a.b) - int(b.b);
    return (((512 + mean_r) * dr * dr) >> 8) + 4 * dg * dg + (((767 - mean_r) * db * db) >> 8);
}

pc::Rgb xterm_colour(int index) {
    if (index >= 232) {
        uint8_t v = uint8_t(8 + 10 * (index - 232));
        return {v, v, v};
    }
    int i = index - 16;
    return {kCubeLevels[size_t(i / 36)], kCubeLevels[size_t(i / 6 % 6)],
            kCubeLevels[size_t(i % 6)]};
}

uint8_t nearest_xterm_colour(pc::Rgb c) {
    // A picture has few colours: remember the last answers.
    struct Slot {
        uint32_t key = ~0u;
        uint8_t index = 0;
    };
    thread_local std::array<Slot, 1024> cache;
    uint32_t key = uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b;
    Slot& slot = cache[(key * 2654435761u) >> 22];
    if (slot.key == key)
        return slot.index;
    // The whole palette, built once.
    static const std::array<pc::Rgb, 240> palette = [] {
        std::array<pc::Rgb, 240> p;
        for (int i = 0; i < 240; ++i)
            p[size_t(i)] = xterm_colour(16 + i);
        return p;
    }();
    int best = 0;
    int best_d = colour_distance(c, palette[0]);
    for (int i = 1; i < 240 && best_d > 0; ++i) {
        int d = colour_distance(c, palette[size_t(i)]);
        if (d < best_d) {
            best_d = d;
            best = i;
        }
    }
    slot = {key, uint8_t(16 + best)};
    return slot.index;
}

} // namespace host::terminal
