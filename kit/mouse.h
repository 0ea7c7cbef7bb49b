#pragma once

#include <cstdint>
#include <deque>
#include <optional>

namespace kit {

class Kit;

// What the user did with the mouse, as the kit's input wait hands it on. Rows and columns
// are screen cells (0-24, 0-79).
struct MouseEvent {
    enum class Kind {
        Click,      // the left button went down
        RightClick, // the right button went down
        Wheel,      // the wheel turned: `notches` negative up, positive down
    };
    Kind kind = Kind::Click;
    int row = 0;
    int column = 0;
    int notches = 0;
};

// One key press or one mouse event (Kit::get_input).
struct Input {
    uint16_t key = 0; // 0 when it is a mouse event
    std::optional<MouseEvent> mouse;
};

// The kit's mouse, through the driver on interrupt 33h: found and reset when the kit
// starts (the pointer then shown, as a user of a text program expects), reset again at the
// end. Hide and show nest as the driver's counter does.
class Mouse {
public:
    explicit Mouse(Kit& kit);
    ~Mouse();
    Mouse(const Mouse&) = delete;
    Mouse& operator=(const Mouse&) = delete;

    bool present() const { return present_; }
    // Whether the pointer is shown now (the driver's counter at 0).
    bool shown() const { return present_ && counter_ == 0; }
    void hide();
    void show();
    // Resets the driver for the mode now set (after a graphics screen): ranges, position,
    // masks; the pointer stays hidden until the next show().
    void reinitialise();
    // Forgets presses, releases and wheel turns not yet taken.
    void flush();

    // The next press or wheel turn since the last look, if any.
    std::optional<MouseEvent> take_event();

    // The driver's state now, in its units (8 a text cell); for programs that track drags.
    struct State {
        uint8_t buttons = 0; // bit 0 left, bit 1 right
        int x = 0, y = 0;
    };
    State state();

private:
    void gather();

    Kit& kit_;
    bool present_ = false;
    int counter_ = -1; // the driver's show/hide counter, as the kit's calls leave it
    std::deque<MouseEvent> pending_;
};

} // namespace kit
