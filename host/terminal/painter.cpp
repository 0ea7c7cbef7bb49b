#include "host/terminal/painter.h"

#include "host/terminal/ansi_renderer.h"
#include "host/terminal/detail.h"
#include "pc/vga/vga.h"

#include <algorithm>
#include <cstdio>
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
    if (vga.text_mode()) {
        shown_detail_ = 1;
        return paint_text(vga, size);
    }
    return paint_graphics(vga, size);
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

TermSize picture_area(TermSize size) {
    if (size.rows > pc::TextFrame::kRows)
        --size.rows;
    return size;
}

Placement image_placement(TermSize terminal, CellShape cell, GraphicsKind kind) {
    TermSize area = picture_area(terminal);
    // A sixel image moves the cursor below it: with no status row to end above, keep a
    // row spare so nothing scrolls.
    int spare = kind == GraphicsKind::Sixel && area == terminal ? 1 : 0;
    return fit_four_by_three(area, cell, spare);
}

std::string Painter::paint_graphics(const pc::Vga& vga, TermSize terminal) {
    TermSize size = picture_area(terminal);
    vga.render(pixels_);
    if (graphics_ == GraphicsKind::Blocks) {
        picture_to_blocks(pixels_, size, cell_, next_);
        coarsen(next_, detail_);
        shown_detail_ = detail_;
        bool have_previous = showing_ == Showing::Cells && !shown_text_;
        std::string out;
        if (!have_previous)
            out = clear_image();
        out += render_frame(have_previous ? &shown_ : nullptr, next_, size, depth_);
        std::swap(shown_, next_);
        showing_ = Showing::Cells;
        shown_text_ = false;
        return out;
    }

    bool sixel = graphics_ == GraphicsKind::Sixel;
    // Kitty scales a smaller picture itself; sixel coarsens in its own pixels, band by band.
    const pc::PixelFrame* picture = &pixels_;
    if (!sixel && detail_ > 1) {
        shrink(pixels_, detail_, small_);
        picture = &small_;
    }
    // An image costs tens of kilobytes: send none that shows nothing new.
    if (showing_ == Showing::Image && detail_ == shown_detail_ &&
        picture->width == image_shown_.width && picture->height == image_shown_.height &&
        picture->rgba == image_shown_.rgba)
        return {};
    image_shown_ = *picture;
    shown_detail_ = detail_;

    std::string out = "\x1b[?2026h";
    if (showing_ != Showing::Image)
        out += "\x1b[0m\x1b[2J\x1b[?25l";
    Placement p = image_placement(terminal, cell_, graphics_);
    char move[32];
    std::snprintf(move, sizeof move, "\x1b[%d;%dH", p.top + 1, p.left + 1);
    out += move;
    if (sixel) {
        // Sixel pixels are the terminal's own: scale to fill the cells exactly.
        out += sixel_image(pixels_, p.columns * cell_.width_px, p.rows * cell_.height_px, detail_);
    } else {
        out += kitty_image(*picture, p.columns, p.rows, 1);
        kitty_image_shown_ = true;
    }
    out += "\x1b[?2026l";
    showing_ = Showing::Image;
    return out;
}

std::string Painter::clear_image() {
    if (!kitty_image_shown_)
        return {};
    kitty_image_shown_ = false;
    return kKittyDeleteAll;
}

} // namespace host::terminal
