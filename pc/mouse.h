#pragma once

#include "pc/memory.h"
#include "pc/regs.h"

#include <array>
#include <cstdint>

namespace pc {

// A two-button mouse with a wheel and its driver on interrupt 33h, as DOS programs saw it.
// Positions are the driver's virtual screen: 640 units across, 200 down in text modes
// (8 units a cell at 80 columns), the mode's pixels in graphics modes (320-pixel modes
// doubled across). In text modes the driver draws its pointer into video memory itself
// (the software cursor: each cell word becomes (word AND screen mask) XOR cursor mask),
// so whatever shows the screen shows the pointer.
//
// The driver sits in front of the video card: the program reads and writes the cell under
// the pointer as if the pointer were not there, so saving, scrolling or restoring the screen
// never leaves a stale pointer cell behind, while the card always shows it.
//
// The host moves it and presses its buttons; the program asks through int33(). The pointer
// is not drawn before the host (or the program) has first placed it, since until then the
// host's pointer is somewhere else; and once placed, a reset leaves it where the host's
// pointer is rather than in the middle of the screen.
class Mouse : public VideoMemoryPort {
public:
    static constexpr int kButtons = 2;
    static constexpr uint8_t kLeft = 1, kRight = 2;

    Mouse(Memory& memory, bool installed);
    // The card the driver passes video memory accesses on to.
    void attach_card(VideoMemoryPort* card) { card_ = card; }

    uint8_t cpu_read(uint32_t linear) override;
    void cpu_write(uint32_t linear, uint8_t value) override;
    void cpu_write_block(uint32_t linear, std::span<const uint8_t> bytes) override;

    bool installed() const { return installed_; }

    // --- The host's side ---
    // Moves to a text cell (in graphics modes, to that cell's pixels of an 80 × 25 grid).
    void move_to_cell(int row, int column);
    // Moves to a point given as fractions of the screen across and down (0 to below 1).
    void move_to_fraction(double across, double down);
    // Moves to virtual screen units, clipped to the program's ranges.
    void move_to(int x, int y);
    // The buttons now held (kLeft | kRight); changes count as presses and releases.
    void set_buttons(uint8_t held);
    // Wheel notches: negative away from the user (up), positive towards (down).
    void turn_wheel(int notches);
    // Grows with every host change, so a wait can tell that something happened.
    uint64_t event_count() const { return events_; }

    // --- The program's side ---
    void int33(Regs& regs);

    // The pointer's state, for tests and front-ends.
    int x() const { return x_; }
    int y() const { return y_; }
    uint8_t buttons() const { return held_; }
    bool pointer_shown() const { return counter_ == 0; }
    // The BIOS mode changes: the pointer comes off the old screen first, and goes onto the
    // new one afterwards when it is shown and the new mode is a text mode.
    void before_mode_change();
    void after_mode_change();

private:
    struct Geometry {
        bool text = false;
        int columns = 80, rows = 25;
        int width = 640, height = 200; // virtual units
        int cell_w = 8, cell_h = 8;
        uint32_t base = 0xB8000; // text page start
    };
    struct ButtonLog {
        uint16_t count = 0;
        int x = 0, y = 0;
    };

    Geometry geometry();
    void reset();
    void clip();
    void draw();
    void remove();
    void moved();

    bool over_pointer(uint32_t linear) const { return drawn_ && linear - drawn_at_ < 2; }
    void write_pointer();

    Memory& memory_;
    VideoMemoryPort* card_ = nullptr;
    bool installed_;
    int x_ = 0, y_ = 0;
    int min_x_ = 0, max_x_ = 639, min_y_ = 0, max_y_ = 199;
    double across_ = 0.5, down_ = 0.5; // where the host put the pointer, as screen fractions
    uint8_t held_ = 0;
    int counter_ = -1; // shown at 0
    bool placed_ = false;
    uint16_t screen_mask_ = 0xFFFF, cursor_mask_ = 0x7700;
    bool hardware_cursor_ = false;
    std::array<ButtonLog, kButtons> presses_{}, releases_{};
    int wheel_ = 0;
    bool wheel_api_ = false;
    uint64_t events_ = 0;
    // The cell the pointer is drawn over, and the program's word for it.
    bool drawn_ = false;
    uint32_t drawn_at_ = 0;
    uint16_t under_ = 0;
};

} // namespace pc
