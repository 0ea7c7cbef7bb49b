/*
 * Drives the mouse through interrupt 33h and turns the driver's press and wheel counts into a
 * queue of events. take_event() hands out queued events first and asks the driver, through
 * gather() and state(), just when the queue is empty. Without a driver the calls do nothing or
 * give empty results.
 */
#include "kit/mouse.h"

#include "kit/kit.h"
#include "pc/pc.h"

namespace kit {

namespace {

// Driver units to text cells.
constexpr int kUnitsPerCell = 8;

pc::Regs call(Kit& kit, uint16_t ax, uint16_t bx = 0) {
    pc::Regs r;
    r.ax = ax;
    r.bx = bx;
    kit.pc().int33(r);
    return r;
}

} // namespace

Mouse::Mouse(Kit& kit) : kit_(kit) {
    present_ = call(kit_, 0x0000).ax == 0xFFFF;
    if (!present_)
        return;
    reinitialise();
    show();
}

Mouse::~Mouse() {
    if (present_)
        call(kit_, 0x0000);
}

void Mouse::hide() {
    if (!present_)
        return;
    call(kit_, 0x0002);
    --counter_;
}

void Mouse::show() {
    if (!present_)
        return;
    call(kit_, 0x0001);
    // Stops at 0, so a surplus show() is not banked: one hide() after it still hides the pointer.
    if (counter_ < 0)
        ++counter_;
}

void Mouse::reinitialise() {
    if (!present_)
        return;
    call(kit_, 0x0000);
    counter_ = -1;
    // Ask for the wheel: the driver then reports its notches with the buttons.
    call(kit_, 0x0011);
    pending_.clear();
}

void Mouse::flush() {
    if (!present_)
        return;
    // Reading a button's press or release count also sets it back to zero in the driver, so the
    // answers can be dropped.
    for (uint16_t button = 0; button < 2; ++button) {
        call(kit_, 0x0005, button);
        call(kit_, 0x0006, button);
    }
    call(kit_, 0x0003);
    pending_.clear();
}

// The high byte of BX is a signed wheel count: FFh is -1, one notch up.
Mouse::State Mouse::state() {
    State s;
    if (!present_)
        return s;
    pc::Regs r = call(kit_, 0x0003);
    s.buttons = uint8_t(r.bx & 3);
    s.x = r.cx;
    s.y = r.dx;
    // Wheel notches come with the status: keep them for take_event().
    if (int8_t notches = int8_t(r.bx >> 8))
        pending_.push_back(
            {MouseEvent::Kind::Wheel, r.dx / kUnitsPerCell, r.cx / kUnitsPerCell, notches});
    return s;
}

// Several presses of one button since the last look become one event, at the place of the last
// press.
void Mouse::gather() {
    for (uint16_t button = 0; button < 2; ++button) {
        pc::Regs r = call(kit_, 0x0005, button);
        if (r.bx == 0)
            continue;
        pending_.push_back({button == 0 ? MouseEvent::Kind::Click : MouseEvent::Kind::RightClick,
                            r.dx / kUnitsPerCell, r.cx / kUnitsPerCell, 0});
    }
    state();
}

std::optional<MouseEvent> Mouse::take_event() {
    if (!present_)
        return std::nullopt;
    if (pending_.empty())
        gather();
    if (pending_.empty())
        return std::nullopt;
    MouseEvent e = pending_.front();
    pending_.pop_front();
    return e;
}

} // namespace kit
