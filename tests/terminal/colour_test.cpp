/*
 * Checks how the terminal's colour depth is chosen and how PC colours become palette indices.
 * Tables of evidence go through choose_depth, once filled in by hand and once read by
 * read_terminfo from entries that the test compiles, which needs the tic program. The 256-colour
 * match is held against a full search with a palette and distance written out separately here. The
 * last test feeds a rendered frame to a terminal emulator and reads a cell back.
 */
#include "host/terminal/ansi_renderer.h"
#include "host/terminal/colour_choice.h"
#include "tests/terminal/vterm_screen.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace host::terminal {
namespace {

namespace fs = std::filesystem;

// Depths are compared by name so that a failure prints words instead of enum numbers.
const char* name(ColourDepth d) {
    switch (d) {
    case ColourDepth::Ansi16: return "16";
    case ColourDepth::Colour256: return "256";
    case ColourDepth::TrueColour: return "true colour";
    }
    return "?";
}

// One row of evidence and the depth it should lead to. tmux_rgb has three states: yes, no, and
// empty for no answer.
struct DepthCase {
    const char* term;
    const char* colorterm;
    bool terminfo_rgb;
    int terminfo_colours;
    bool inside_tmux;
    std::optional<bool> tmux_rgb;
    bool terminal_rgb;
    ColourDepth want;
};

TEST(ColourChoice, EvidenceToDepth) {
    using D = ColourDepth;
    // COLORTERM of truecolor or 24bit settles the matter, in tmux or out. Outside tmux, the
    // terminfo flag or the terminal's own answer is enough as well; inside, those two are ignored
    // and tmux's word counts. Without true colour, 256 comes from the colour count, the name or
    // tmux itself, and what remains gets 16.
    const DepthCase cases[] = {
        // TERM, COLORTERM, terminfo RGB/Tc, colors, in tmux, tmux says RGB, terminal says RGB
        {"xterm-256color", "", false, 256, false, {}, false, D::Colour256},
        {"xterm-256color", "truecolor", false, 256, false, {}, false, D::TrueColour},
        {"xterm-256color", "24bit", false, 256, false, {}, false, D::TrueColour},
        {"xterm-256color", "", false, 256, false, {}, true, D::TrueColour},
        {"xterm-direct", "", true, 16777216, false, {}, false, D::TrueColour},
        {"xterm", "", false, 8, false, {}, false, D::Ansi16},
        {"linux", "", false, 8, false, {}, false, D::Ansi16},
        {"vt100", "", false, 0, false, {}, false, D::Ansi16},
        {"screen-256color", "", false, 0, false, {}, false, D::Colour256}, // by its name
        {"tmux-256color", "", false, 256, true, false, false, D::Colour256},
        {"tmux-256color", "", false, 256, true, true, false, D::TrueColour},
        {"tmux-256color", "", false, 256, true, std::nullopt, false, D::Colour256},
        {"screen", "", false, 8, true, false, false, D::Colour256}, // tmux always has 256
        // Inside tmux the inner entry and a passed-through answer say nothing of the client.
        {"tmux-256color", "", true, 256, true, false, true, D::Colour256},
        {"tmux-256color", "truecolor", false, 256, true, false, false, D::TrueColour},
    };
    for (const DepthCase& c : cases) {
        ColourEvidence e;
        e.term = c.term;
        e.colorterm = c.colorterm;
        e.terminfo_rgb = c.terminfo_rgb;
        e.terminfo_colours = c.terminfo_colours;
        e.inside_tmux = c.inside_tmux;
        e.tmux_rgb = c.tmux_rgb;
        e.terminal_rgb = c.terminal_rgb;
        EXPECT_STREQ(name(choose_depth(e)), name(c.want))
            << "TERM=" << c.term << " COLORTERM=" << c.colorterm << " rgb=" << c.terminfo_rgb
            << " colors=" << c.terminfo_colours << " tmux=" << c.inside_tmux
            << " tmux_rgb=" << (c.tmux_rgb ? int(*c.tmux_rgb) : -1)
            << " answered=" << c.terminal_rgb;
    }
}

// Entries compiled by ncurses's own tic into a directory of the test's, read back through
// the library as the console does.
TEST(ColourChoice, TerminfoFlagsAreReadFromTheDatabase) {
    // The process number keeps test programs that run at the same time out of each other's
    // directory.
    fs::path dir = fs::temp_directory_path() / ("terminfo_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    {
        // The stream lives in a block of its own so that the file is closed, and complete, when
        // tic reads it.
        std::ofstream src(dir / "entries.src");
        src << "vtest-rgb|test entry with RGB,\n\tam, colors#256, RGB,\n"
               "vtest-tc|test entry with Tc,\n\tam, colors#256, Tc,\n"
               "vtest-256|test entry with 256 colours,\n\tam, colors#256,\n"
               "vtest-16|test entry with 16 colours,\n\tam, colors#16,\n";
    }
    // RGB and Tc are not standard capabilities; without -x, tic would not store them and the first
    // two entries would look like plain 256-colour ones.
    std::string cmd = "tic -x -o '" + dir.string() + "' '" + (dir / "entries.src").string() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    ::setenv("TERMINFO", dir.c_str(), 1);
    const std::pair<const char*, ColourDepth> cases[] = {
        {"vtest-rgb", ColourDepth::TrueColour},    {"vtest-tc", ColourDepth::TrueColour},
        {"vtest-256", ColourDepth::Colour256},     {"vtest-16", ColourDepth::Ansi16},
        {"no-such-terminal", ColourDepth::Ansi16},
    };
    for (auto [term, want] : cases) {
        // Fresh evidence for each entry, so that a flag found for one terminal cannot carry over
        // to the next. A name the database lacks has to end at 16 colours.
        ColourEvidence e;
        e.term = term;
        read_terminfo(term, e);
        EXPECT_STREQ(name(choose_depth(e)), name(want)) << term;
    }
    ::unsetenv("TERMINFO");
    fs::remove_all(dir);
}

// The reference: xterm's palette and the mean-red weighted distance, written out here
// again, searched over every index.
pc::Rgb reference_colour(int index) {
    // The grey ramp has 24 steps, from 8 at index 232 to 8 + 10 * 23 = 238 at 255.
    if (index >= 232) {
        int v = 8 + 10 * (index - 232);
        return {uint8_t(v), uint8_t(v), uint8_t(v)};
    }
    // The levels are 0, 95, 135, 175, 215 and 255. Zero is a case apart because the formula would
    // give 55 for it.
    auto level = [](int i) { return uint8_t(i == 0 ? 0 : 55 + 40 * i); };
    // What is left after taking off 16 is a three-digit number in base 6, red first: index 130
    // gives 114 = 3 * 36 + 1 * 6 + 0, so 175, 95, 0. This holds from index 16 up.
    int i = index - 16;
    return {level(i / 36), level(i / 6 % 6), level(i % 6)};
}

double reference_distance(pc::Rgb a, pc::Rgb b) {
    // The sum is an int, so the halving rounds down. The mean moves weight between red and blue:
    // red counts from 2 to nearly 3 as it grows, blue the other way, green stays at 4. No root is
    // taken, since only the order of distances matters.
    double mean_r = (a.r + b.r) / 2;
    double dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
    return (2 + mean_r / 256) * dr * dr + 4 * dg * dg + (2 + (255 - mean_r) / 256) * db * db;
}

TEST(Colour256, NearestOfTheCubeAndTheGreyRampByPerceivedDistance) {
    std::vector<pc::Rgb> colours;
    // Steps of 15 reach both 0 and 255 and make 18 levels a channel, 5832 colours in all.
    for (int r = 0; r < 256; r += 15)
        for (int g = 0; g < 256; g += 15)
            for (int b = 0; b < 256; b += 15)
                colours.push_back({uint8_t(r), uint8_t(g), uint8_t(b)});
    for (int v : {0x00, 0x55, 0xAA, 0xFF})
        for (int w : {0x00, 0x55, 0xAA, 0xFF})
            for (int x : {0x00, 0x55, 0xAA, 0xFF})
                colours.push_back({uint8_t(v), uint8_t(w), uint8_t(x)}); // the EGA's 64
    // The palette itself is compared first, and its colours then join the ones to be matched.
    for (int i = 16; i < 256; ++i) {
        EXPECT_EQ(xterm_colour(i).r, reference_colour(i).r) << i;
        EXPECT_EQ(xterm_colour(i).g, reference_colour(i).g) << i;
        EXPECT_EQ(xterm_colour(i).b, reference_colour(i).b) << i;
        colours.push_back(reference_colour(i));
    }
    int wrong = 0;
    for (pc::Rgb c : colours) {
        uint8_t got = nearest_xterm_colour(c);
        double best = 1e18;
        for (int i = 16; i < 256; ++i)
            best = std::min(best, reference_distance(c, reference_colour(i)));
        // Ties and rounding of the integer form may pick another index at the same distance.
        double d = reference_distance(c, reference_colour(got));
        // Every miss is counted, but only the first nine are printed, so a broken match does not
        // flood the log.
        if (d > best + 2.0 && ++wrong < 10)
            ADD_FAILURE() << "rgb " << int(c.r) << "," << int(c.g) << "," << int(c.b) << " got "
                          << int(got) << " at " << d << ", best " << best;
    }
    EXPECT_EQ(wrong, 0);
    // Each palette colour maps to itself, and the PC's brown to a brown, not a yellow.
    for (int i = 16; i < 256; ++i)
        EXPECT_EQ(nearest_xterm_colour(reference_colour(i)), i);
    // Red 170 is closest to level 175 and green 85 to level 95, which makes index 130.
    EXPECT_EQ(nearest_xterm_colour({0xAA, 0x55, 0x00}), 16 + 36 * 3 + 6 * 1 + 0);
}

TEST(Colour256, RendererSendsPaletteIndicesThatATerminalShows) {
    CellGrid grid;
    grid.resize(80, 25);
    const pc::Rgb yellow{0xFF, 0xFF, 0x55}, grey{0xAA, 0xAA, 0xAA};
    // The cells carry a PC colour number beside the RGB value. Sending 14 or 7 would leave the
    // shade to the terminal's theme, so the expected indices come from the RGB values.
    for (Cell& c : grid.cells) {
        c.ch = 'H';
        c.fg = yellow;
        c.fg_index = 14;
        c.bg = grey;
        c.bg_index = 7;
    }
    test::VtScreen vt(25, 80);
    vt.feed(render_frame(nullptr, grid, {80, 25}, ColourDepth::Colour256));
    test::VtCell cell = vt.cell(10, 40);
    // The index has a meaning only if the colour arrived as a palette index, so the test stops
    // here otherwise.
    ASSERT_EQ(cell.fg.kind, test::VtColour::Kind::Indexed);
    EXPECT_EQ(cell.fg.index, nearest_xterm_colour(yellow));
    EXPECT_EQ(cell.bg.index, nearest_xterm_colour(grey));
    EXPECT_GE(cell.fg.index, 16); // never the terminal's themable 16
}

} // namespace
} // namespace host::terminal
