/*
 * Writes text into windows in two ways. print() and printf() go through the active window's print
 * position, obey control characters, wrap and scroll. print_at() and the print_centred() forms put
 * characters straight into cells, clip at the right edge and leave the print position alone. Both
 * count from the window's interior, which starts one cell inside its placed rectangle.
 */
#include "kit/kit.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace kit {

void Kit::print_centred(WindowId id, int row, uint8_t attr, std::string_view text) {
    const Window* w = find(id);
    if (!w || row < 0 || row >= w->rows())
        return;
    // Text wider than the window starts at column 0 and loses its end; 5 characters in 10 columns
    // start at (10 - 5) / 2 = 2.
    int length = std::min<int>(int(text.size()), w->columns());
    int start = (w->columns() - length) / 2;
    for (int i = 0; i < length; ++i)
        screen_.put(w->place.top + 1 + row, w->place.left + 1 + start + i, uint8_t(text[size_t(i)]),
                    attr);
}

void Kit::print_centred(std::string_view text) {
    const Window* w = active();
    if (!w)
        return;
    // After a newline on the bottom row the position is one past the last row, which the other
    // form would refuse.
    print_centred(w->id, std::min(w->row, w->rows() - 1), w->attr, text);
}

void Kit::print_at(WindowId id, int row, int column, std::string_view text,
                   std::optional<uint8_t> attr) {
    const Window* w = find(id);
    if (!w || row < 0 || row >= w->rows() || column < 0)
        return;
    uint8_t a = attr.value_or(w->attr);
    for (size_t i = 0; i < text.size() && column + int(i) < w->columns(); ++i)
        screen_.put(w->place.top + 1 + row, w->place.left + 1 + column + int(i), uint8_t(text[i]),
                    a);
}

void Kit::move_cursor(int row, int column) {
    Window* w = active();
    if (!w)
        return;
    // Clamps to a real cell, so a position set here carries no pending wrap or scroll.
    w->row = std::clamp(row, 0, w->rows() - 1);
    w->column = std::clamp(column, 0, w->columns() - 1);
}

void Kit::clear_window(WindowId id) {
    Window* w = find(id);
    if (!w)
        return;
    const WindowPlace& s = w->place;
    screen_.fill(s.top + 1, s.left + 1, s.bottom - 1, s.right - 1, ' ', w->attr);
    w->row = 0;
    w->column = 0;
}

namespace {

// Invariant of a window's print position: 0 <= row <= rows and 0 <= column <= columns;
// the upper values mean the next character wraps or scrolls first.
struct Interior {
    TextScreen& screen;
    int top, left, rows, columns;

    void scroll(uint8_t attr) {
        screen.scroll_up(top, left, top + rows - 1, left + columns - 1, attr);
    }
};

} // namespace

// Settles a pending wrap or scroll before drawing, not after, so text that just fills the bottom
// row stays in view. In a window of 5 rows, a newline on row 4 leaves row 5; the next character
// scrolls the interior once and lands on row 4.
void Kit::put_char(Window& w, uint8_t ch) {
    Interior in{screen_, w.place.top + 1, w.place.left + 1, w.rows(), w.columns()};
    if (w.column >= in.columns) {
        w.column = 0;
        if (w.row >= in.rows)
            in.scroll(w.attr);
        else
            ++w.row;
    }
    if (w.row >= in.rows) {
        in.scroll(w.attr);
        w.row = in.rows - 1;
    }
    screen_.put(in.top + w.row, in.left + w.column, ch, w.attr);
    ++w.column;
}

void Kit::print(std::string_view text) {
    Window* w = active();
    if (!w)
        return;
    for (size_t i = 0; i < text.size(); ++i) {
        uint8_t ch = uint8_t(text[i]);
        switch (ch) {
        case ctl::kNewline:
            w->column = 0;
            if (w->row >= w->rows())
                screen_.scroll_up(w->place.top + 1, w->place.left + 1, w->place.bottom - 1,
                                  w->place.right - 1, w->attr);
            else
                ++w->row;
            break;
        case ctl::kCarriageReturn: w->column = 0; break;
        case ctl::kTab:
            // Draws nothing; past the last tab stop the column rests at the right edge, and the
            // next character wraps.
            w->column = std::min(w->columns(), (w->column / ctl::kTabWidth + 1) * ctl::kTabWidth);
            break;
        case ctl::kBackspace:
            if (w->column > 0)
                --w->column;
            break;
        case ctl::kBell: beep(); break;
        case ctl::kEscape:
            // Esc and its code letter; 'A' takes one more byte, the new attribute.
            if (i + 1 < text.size()) {
                // The attribute stays with the window after the call, so later prints use it too.
                if (text[i + 1] == ctl::kSetAttr && i + 2 < text.size())
                    w->attr = uint8_t(text[i + 2]);
                // One less than the sequence's length, as the loop's own step takes the remaining
                // byte.
                i += size_t(ctl::sequence_length(text[i + 1]) - 1);
            }
            break;
        default: put_char(*w, ch); break;
        }
        // A beep or a key hook may not close windows, but stay safe if one did.
        w = active();
        if (!w)
            return;
    }
}

void Kit::printf(const char* format, ...) {
    char buffer[256];
    va_list args;
    va_start(args, format);
    int length = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (length < 0)
        return;
    // vsnprintf returns the length the whole text would have had, so it is capped at the 255
    // characters the buffer holds.
    print(std::string_view(buffer, std::min<size_t>(size_t(length), sizeof buffer - 1)));
}

} // namespace kit
