/*
 * Keeps the mouse driver's state and paints its pointer into text-mode video memory. Host calls
 * and int33 change position, buttons, ranges and visibility; draw then saves the program's word
 * for the cell in under_, paints the masked word on the card and puts this object between Memory
 * and the card, and remove undoes that. While the pointer is drawn, the program's accesses to that
 * cell are kept in step with under_. Geometry is read afresh from the BIOS data area, so a mode
 * change must run between before_mode_change and after_mode_change.
 */
#include "pc/mouse.h"

#include "pc/address.h"
#include "pc/memory.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace pc {

namespace {

// What function 11h answers when the driver has a wheel.
constexpr uint16_t kWheelSignature = 0x574D;

bool is_text_mode(uint8_t mode) {
    return mode <= 3 || mode == 7;
}

int graphics_height(uint8_t mode) {
    switch (mode) {
    case 0x0F:
    case 0x10: return 350;
    case 0x11:
    case 0x12: return 480;
    default: return 200;
    }
}

} // namespace

Mouse::Mouse(Memory& memory, bool installed) : memory_(memory), installed_(installed) {
    reset();
}

Mouse::Geometry Mouse::geometry() {
    Geometry g;
    uint8_t mode = memory_.read8(bda::kVideoMode) & 0x7F;
    g.text = is_text_mode(mode);
    if (!g.text) {
        g.height = graphics_height(mode);
        return g;
    }
    // The lower bound keeps the division below valid when the column word is still zero. 40
    // columns give 16-unit cells, 80 give 8.
    g.columns = std::clamp<int>(memory_.read16(bda::kScreenColumns), 1, 640);
    int rows_minus_1 = memory_.read8(bda::kScreenRowsMinus1);
    g.rows = rows_minus_1 ? rows_minus_1 + 1 : 25;
    g.cell_w = std::max(1, 640 / g.columns);
    g.height = g.rows * 8;
    g.base = (mode == 7 ? 0xB0000u : 0xB8000u) + memory_.read16(bda::kPageStart);
    return g;
}

// Held buttons, the placed state, the host's screen fractions and the event count survive a reset.
// In the constructor nothing is drawn yet, so remove returns before it needs card_, which is still
// null.
void Mouse::reset() {
    remove();
    Geometry g = geometry();
    counter_ = -1;
    min_x_ = 0;
    max_x_ = g.width - 1;
    min_y_ = 0;
    max_y_ = g.height - 1;
    if (placed_) {
        // The host's pointer has not moved: the same point of the screen in the new units.
        x_ = int(std::floor(across_ * g.width));
        y_ = int(std::floor(down_ * g.height));
        if (g.text) {
            x_ -= x_ % g.cell_w;
            y_ -= y_ % g.cell_h;
        }
    } else {
        x_ = g.width / 2;
        y_ = g.height / 2;
    }
    clip();
    screen_mask_ = 0xFFFF;
    cursor_mask_ = 0x7700;
    hardware_cursor_ = false;
    presses_ = {};
    releases_ = {};
    wheel_ = 0;
    wheel_api_ = false;
}

void Mouse::clip() {
    x_ = std::clamp(x_, min_x_, max_x_);
    y_ = std::clamp(y_, min_y_, max_y_);
}

// --- The pointer in video memory ---

void Mouse::draw() {
    if (drawn_ || counter_ != 0 || !placed_ || hardware_cursor_ || !installed_)
        return;
    Geometry g = geometry();
    if (!g.text)
        return;
    int row = std::min(y_ / g.cell_h, g.rows - 1);
    // Cell widths round down, so a position can lie beyond the last column: 132 columns give
    // 4-unit cells, and 639 / 4 = 159 is held to 131.
    int column = std::min(x_ / g.cell_w, g.columns - 1);
    drawn_at_ = g.base + uint32_t(row * g.columns + column) * 2;
    if (!card_ || drawn_at_ + 1 >= kVideoWindowEnd)
        return;
    under_ = uint16_t(card_->cpu_read(drawn_at_) | card_->cpu_read(drawn_at_ + 1) << 8);
    drawn_ = true;
    write_pointer();
    // Only while a pointer is drawn does the driver stand between the program and the card.
    memory_.attach_video(this);
}

void Mouse::write_pointer() {
    // With the default masks 0741h becomes 7041h: the same character with its two colours swapped.
    uint16_t word = uint16_t((under_ & screen_mask_) ^ cursor_mask_);
    card_->cpu_write(drawn_at_, uint8_t(word));
    card_->cpu_write(drawn_at_ + 1, uint8_t(word >> 8));
}

// Works from the saved address and word, not the current geometry, so the right cell is restored
// even if the screen settings have changed since draw.
void Mouse::remove() {
    if (!drawn_)
        return;
    drawn_ = false;
    memory_.attach_video(card_);
    card_->cpu_write(drawn_at_, uint8_t(under_));
    card_->cpu_write(drawn_at_ + 1, uint8_t(under_ >> 8));
}

// --- Video memory as the program sees it ---

uint8_t Mouse::cpu_read(uint32_t linear) {
    if (over_pointer(linear))
        return uint8_t(under_ >> (8 * (linear - drawn_at_)));
    return card_->cpu_read(linear);
}

void Mouse::cpu_write(uint32_t linear, uint8_t value) {
    if (!over_pointer(linear)) {
        card_->cpu_write(linear, value);
        return;
    }
    int shift = int(8 * (linear - drawn_at_));
    // Only the addressed byte changes: writing 42h to the low byte of 0741h leaves 0742h, from
    // which the pointer is repainted.
    under_ = uint16_t((under_ & ~(0xFF << shift)) | value << shift);
    write_pointer();
}

void Mouse::cpu_write_block(uint32_t linear, std::span<const uint8_t> bytes) {
    // The block goes to the card whole and overwrites any part of the pointer it covers. The bytes
    // that fell on the cell are then merged into under_ and the pointer is painted again; a block
    // may cover just one of the two bytes.
    card_->cpu_write_block(linear, bytes);
    if (!drawn_ || drawn_at_ + 2 <= linear || drawn_at_ >= linear + bytes.size())
        return;
    for (uint32_t i = 0; i < 2; ++i) {
        uint32_t at = drawn_at_ + i;
        if (at >= linear && at < linear + bytes.size())
            under_ = uint16_t((under_ & ~(0xFF << (8 * i))) | bytes[at - linear] << (8 * i));
    }
    write_pointer();
}

void Mouse::moved() {
    // A pointer that is shown but not yet drawn still goes on to draw, which is how the first
    // placement makes it appear.
    if (!drawn_ && counter_ != 0)
        return;
    remove();
    draw();
}

void Mouse::before_mode_change() {
    remove();
}

void Mouse::after_mode_change() {
    draw();
}

// --- The host's side ---

void Mouse::move_to_cell(int row, int column) {
    Geometry g = geometry();
    if (g.text)
        move_to(column * g.cell_w, row * g.cell_h);
    else
        move_to(column * g.width / 80, row * g.height / 25);
}

void Mouse::move_to_fraction(double across, double down) {
    Geometry g = geometry();
    move_to(int(std::floor(across * g.width)), int(std::floor(down * g.height)));
}

void Mouse::move_to(int x, int y) {
    if (!installed_)
        return;
    Geometry g = geometry();
    // The half unit aims at the unit's centre, so reset lands on the matching point: y 96 of 200
    // becomes 0.4825, which at a height of 400 snaps to 192, row 24 of 50 for row 12 of 25.
    across_ = (std::clamp(x, 0, g.width - 1) + 0.5) / g.width;
    down_ = (std::clamp(y, 0, g.height - 1) + 0.5) / g.height;
    int old_x = x_, old_y = y_;
    x_ = x;
    y_ = y;
    clip();
    if (g.text) {
        // A text-mode driver moves in whole cells.
        x_ -= x_ % g.cell_w;
        y_ -= y_ % g.cell_h;
    }
    bool first = !placed_;
    placed_ = true;
    // The first placement counts even when the position is unchanged, since the pointer may now
    // appear.
    if (first || x_ != old_x || y_ != old_y) {
        ++events_;
        moved();
    }
}

void Mouse::set_buttons(uint8_t held) {
    if (!installed_)
        return;
    held &= kLeft | kRight;
    for (int b = 0; b < kButtons; ++b) {
        uint8_t bit = uint8_t(1 << b);
        if ((held & bit) == (held_ & bit))
            continue;
        ButtonLog& log = (held & bit) ? presses_[size_t(b)] : releases_[size_t(b)];
        ++log.count;
        log.x = x_;
        log.y = y_;
        ++events_;
    }
    held_ = held;
}

void Mouse::turn_wheel(int notches) {
    if (!installed_ || notches == 0)
        return;
    // The total has to fit the signed byte that function 03h returns; one notch up reads as FFh in
    // BH.
    wheel_ = std::clamp(wheel_ + notches, -128, 127);
    ++events_;
}

// --- Interrupt 33h ---

void Mouse::int33(Regs& r) {
    if (!installed_) {
        // No driver: the vector leads nowhere and reset reports none.
        if (r.ax == 0x0000 || r.ax == 0x0021)
            r.ax = 0;
        return;
    }
    auto report = [&](std::array<ButtonLog, kButtons>& logs) {
        r.ax = held_;
        // An unknown button leaves CX and DX alone. A valid one has its count cleared, while its
        // last position stays.
        if (r.bx >= kButtons) {
            r.bx = 0;
            return;
        }
        size_t b = r.bx;
        r.bx = logs[b].count;
        r.cx = uint16_t(logs[b].x);
        r.dx = uint16_t(logs[b].y);
        logs[b].count = 0;
    };
    switch (r.ax) {
    case 0x0000:
    case 0x0021:
        reset();
        r.ax = 0xFFFF;
        r.bx = kButtons;
        break;
    case 0x0001:
        // Hides add up but shows do not: two hides need two shows, and showing a visible pointer
        // changes nothing.
        if (counter_ < 0 && ++counter_ == 0)
            draw();
        break;
    case 0x0002:
        if (counter_-- == 0)
            remove();
        break;
    case 0x0003:
        r.bx = held_;
        if (wheel_api_) {
            r.bx = uint16_t(r.bx | (uint8_t(int8_t(wheel_)) << 8));
            wheel_ = 0;
        }
        r.cx = uint16_t(x_);
        r.dx = uint16_t(y_);
        break;
    case 0x0004:
        // The host's fractions are left alone, so a later reset drops this position and goes back
        // to the host's.
        x_ = int16_t(r.cx);
        y_ = int16_t(r.dx);
        clip();
        placed_ = true;
        moved();
        break;
    case 0x0005: report(presses_); break;
    case 0x0006: report(releases_); break;
    case 0x0007:
    case 0x0008: {
        int lo = int16_t(r.cx), hi = int16_t(r.dx);
        if (lo > hi)
            std::swap(lo, hi);
        (r.ax == 0x0007 ? min_x_ : min_y_) = lo;
        (r.ax == 0x0007 ? max_x_ : max_y_) = hi;
        clip();
        moved();
        break;
    }
    case 0x000A:
        // The pointer must come off before the masks change, because draw returns at once while
        // drawn_ is set.
        remove();
        hardware_cursor_ = r.bx != 0;
        if (!hardware_cursor_) {
            screen_mask_ = r.cx;
            cursor_mask_ = r.dx;
        }
        draw();
        break;
    case 0x0011:
        // The wheel extension: from now on function 03h reports wheel notches in BH.
        wheel_api_ = true;
        wheel_ = 0;
        r.ax = kWheelSignature;
        r.cx = 1;
        break;
    default: break;
    }
}

} // namespace pc
