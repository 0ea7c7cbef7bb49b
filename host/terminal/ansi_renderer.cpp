/*
 * Turns grids of character cells into the escape sequences that draw them on a terminal.
 * render_frame compares two grids, gathers the changed cells of each row into runs and writes each
 * run after a cursor move, while a Pen tracks the colours already set so that only differences are
 * sent. Nothing is kept between calls: the caller supplies the previous grid, and it must match
 * what the terminal really shows. The remaining functions build the status row and the notice for
 * a terminal that is too small.
 */
#include "host/terminal/ansi_renderer.h"

#include "host/terminal/colour_choice.h"
#include "host/terminal/decimal.h"
#include "io/text.h"

#include <cstdio>

namespace host::terminal {

namespace {

// Unchanged cells this short between two changed runs are sent again: cheaper than a
// cursor move.
constexpr int kBridgeCells = 6;

// The colours and blink the terminal currently draws with.
struct Pen {
    // False at the start of each frame, so the first cell drawn sets everything from a reset.
    bool known = false;
    Cell cell;
};

void append_rgb(std::string& out, const char* lead, pc::Rgb c) {
    out += lead;
    append_decimal(out, c.r);
    out += ';';
    append_decimal(out, c.g);
    out += ';';
    append_decimal(out, c.b);
}

// Takes zero-based positions; the terminal counts from 1, so row 0, column 0 becomes 1;1.
void move_to(std::string& out, int row, int column) {
    out += "\x1b[";
    append_decimal(out, row + 1);
    out += ';';
    append_decimal(out, column + 1);
    out += 'H';
}

// With 16 colours only the mapped index reaches the terminal, so a difference in RGB alone does
// not count as a change.
bool same_fg(const Cell& a, const Cell& b, ColourDepth depth) {
    return depth != ColourDepth::Ansi16 ? a.fg == b.fg
                                        : ansi_colour(a.fg_index) == ansi_colour(b.fg_index);
}

bool same_bg(const Cell& a, const Cell& b, ColourDepth depth) {
    return depth != ColourDepth::Ansi16 ? a.bg == b.bg
                                        : ansi_colour(a.bg_index) == ansi_colour(b.bg_index);
}

// SGR parameters for one colour; `base` 30 for the foreground, 40 for the background.
void append_colour(std::string& out, int base, pc::Rgb rgb, uint8_t pc_index, ColourDepth depth) {
    switch (depth) {
    case ColourDepth::TrueColour: append_rgb(out, base == 30 ? "38;2;" : "48;2;", rgb); break;
    case ColourDepth::Colour256:
        out += base == 30 ? "38;5;" : "48;5;";
        append_decimal(out, nearest_xterm_colour(rgb));
        break;
    case ColourDepth::Ansi16: {
        uint8_t c = ansi_colour(pc_index);
        // The bright colours 8 to 15 have their own range: 12 gives 94 as a foreground and 104 as
        // a background.
        append_decimal(out, c < 8 ? base + c : base + 60 + (c - 8));
        break;
    }
    }
}

bool looks_same(const Cell& a, const Cell& b, ColourDepth depth) {
    if (a == b)
        return true;
    return a.ch == b.ch && a.blink == b.blink && same_fg(a, b, depth) && same_bg(a, b, depth);
}

// Sends only the parts of the pen that differ from what the terminal has.
void set_pen(std::string& out, Pen& pen, const Cell& cell, ColourDepth depth) {
    bool all = !pen.known;
    bool fg = all || !same_fg(pen.cell, cell, depth);
    bool bg = all || !same_bg(pen.cell, cell, depth);
    // The leading 0 of a full set already turns blink off, so it is then sent only when the cell
    // blinks.
    bool blink = all ? cell.blink : pen.cell.blink != cell.blink;
    if (!fg && !bg && !blink)
        return;
    // From an unknown pen, a blinking cell in ANSI colours 15 on 4 gives the parameters 0;5;97;44.
    out += "\x1b[";
    bool first = true;
    auto sep = [&] {
        if (!first)
            out += ';';
        first = false;
    };
    if (all) {
        out += '0';
        first = false;
    }
    if (blink) {
        sep();
        out += cell.blink ? "5" : "25";
    }
    if (fg) {
        sep();
        append_colour(out, 30, cell.fg, cell.fg_index, depth);
    }
    if (bg) {
        sep();
        append_colour(out, 40, cell.bg, cell.bg_index, depth);
    }
    out += 'm';
    pen.known = true;
    pen.cell = cell;
}

} // namespace

std::string render_frame(const CellGrid* previous, const CellGrid& next, TermSize size,
                         ColourDepth depth) {
    // Only the grid shapes are compared. After a terminal resize the centred origin may move, so
    // the caller must then pass no previous frame.
    if (previous && (previous->columns != next.columns || previous->rows != next.rows))
        previous = nullptr;
    // An 80x25 grid in a 120x40 terminal starts at row 7, column 20.
    const int top = (size.rows - next.rows) / 2;
    const int left = (size.columns - next.columns) / 2;

    std::string body;
    Pen pen;
    if (!previous)
        body += "\x1b[0m\x1b[2J";
    for (int row = 0; row < next.rows; ++row) {
        int column = 0;
        while (column < next.columns) {
            auto changed = [&](int c) {
                return !previous || !looks_same(previous->at(row, c), next.at(row, c), depth);
            };
            if (!changed(column)) {
                ++column;
                continue;
            }
            // A run ends after kBridgeCells unchanged cells in a row.
            int end = column + 1;
            // Changes in columns 10 and 16 share one run, while 10 and 17 make two, as six
            // unchanged cells lie between them.
            int last_changed = column;
            while (end < next.columns && end - last_changed <= kBridgeCells) {
                if (changed(end))
                    last_changed = end;
                ++end;
            }
            move_to(body, top + row, left + column);
            // Stops at the last changed cell, so the unchanged tail scanned above is not sent.
            for (int c = column; c <= last_changed; ++c) {
                const Cell& cell = next.at(row, c);
                set_pen(body, pen, cell, depth);
                io::append_utf8(body, cell.ch);
            }
            column = last_changed + 1;
        }
    }

    bool was_visible = previous && previous->cursor_visible;
    bool cursor_moved = !previous || previous->cursor_row != next.cursor_row ||
                        previous->cursor_column != next.cursor_column;
    // A hidden cursor that moved needs no output, since nothing visible differs.
    if (body.empty() && previous && was_visible == next.cursor_visible &&
        (!next.cursor_visible || !cursor_moved))
        return {};

    std::string out = "\x1b[?2026h";
    // Hide the cursor while cells are drawn, so it does not wander over the screen.
    // Unknown (no previous frame) counts as shown.
    bool shown = !previous || was_visible;
    if (!body.empty() && shown) {
        out += "\x1b[?25l";
        shown = false;
    }
    out += body;
    if (next.cursor_visible) {
        // Placed even if its cell is the same as before, because drawing runs leaves the
        // terminal's cursor elsewhere.
        move_to(out, top + next.cursor_row, left + next.cursor_column);
        if (!shown || !previous)
            out += "\x1b[?25h";
    } else if (shown) {
        out += "\x1b[?25l";
    }
    out += "\x1b[?2026l";
    return out;
}

std::string render_status_row(TermSize size, std::string_view text) {
    // The literal is split because a 7 straight after \x1b would be read as another hex digit; the
    // 8 below is split off for the same reason.
    std::string out = "\x1b[?2026h\x1b"
                      "7"; // DECSC
    move_to(out, size.rows - 1, 0);
    out += "\x1b[0m";
    // Printable ASCII only, cut to the row: the text is ours, but a path need not be.
    int room = size.columns;
    for (char c : text) {
        if (room == 0)
            break;
        // Bytes from 0x80 up become '?' whether char is signed or not, so a two-byte UTF-8
        // character shows as two.
        out += (c >= 0x20 && c < 0x7F) ? c : '?';
        --room;
    }
    out += "\x1b[K\x1b"
           "8\x1b[?2026l"; // DECRC
    return out;
}

std::string too_small_message(TermSize size, int need_columns, int need_rows) {
    // Four ints of at most 11 characters and 21 of fixed text make 65, so the message always fits
    // and len is its true length.
    char buf[80];
    int len = std::snprintf(buf, sizeof buf, "Terminal is %dx%d; need %dx%d", size.columns,
                            size.rows, need_columns, need_rows);
    return std::string(buf, size_t(len));
}

// This wipes the picture, so the next render_frame must be given no previous frame.
std::string render_too_small(TermSize size, int need_columns, int need_rows) {
    std::string out = "\x1b[?2026h\x1b[0m\x1b[2J\x1b[?25l\x1b[H";
    out += too_small_message(size, need_columns, need_rows);
    out += "\x1b[?2026l";
    return out;
}

} // namespace host::terminal
