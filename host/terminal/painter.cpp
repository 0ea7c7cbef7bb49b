#include "host/terminal/painter.h"

#include "host/terminal/ansi_renderer.h"
#include "pc/vga/vga.h"

#include <utility>

namespace host::terminal {

std::string Painter::paint(const pc::Vga& vga, TermSize size, bool redraw) {
    if (redraw || size != shown_size_) {
        // Whatever was on the screen is gone or in the wrong place.
        showing_ = Showing::Unknown;
    }
    shown_size_ = size;
    if (size.columns < pc::TextFrame::kColumns || size.rows < pc::TextFrame::kRows) {
        std::string out;
        if (showing_ != Showing::TooSmall) {
            out = clear_image();
            out += render_too_small(size, pc::TextFrame::kColumns, pc::TextFrame::kRows);
        }
        showing_ = Showing::TooSmall;
        return out;
    }
    return vga.text_mode() ? paint_text(vga, size) : paint_graphics(vga, size);
}

std::string Painter::paint_text(const pc::Vga& vga, TermSize size) {
    vga.text_frame(text_);
    text_frame_to_grid(text_, vga.registers().attr.mode.blink, next_);
    std::string out;
    bool have_previous = showing_ == Showing::Cells && shown_text_;
    if (!have_previous)
        out = clear_image();
    out += render_frame(have_previous ? &shown_ : nullptr, next_, size, depth_);
    std::swap(shown_, next_);
    showing_ = Showing::Cells;
    shown_text_ = true;
    return out;
}

std::string Painter::paint_graphics(const pc::Vga& vga, TermSize size) {
    (void)vga;
    (void)size;
    return {};
}

std::string Painter::clear_image() const {
    return {};
}

} // namespace host::terminal
