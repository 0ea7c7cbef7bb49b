#pragma once

#include <SDL_keyboard.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace host {

// A key's code on the PC keyboard (scan code set 1); `extended` keys send E0h first.
struct Set1Scan {
    uint8_t code = 0;
    bool extended = false;
    friend constexpr bool operator==(Set1Scan, Set1Scan) = default;
};

// The PC key at the position of an SDL key; code 0 when the PC has no such key.
Set1Scan set1_scan(SDL_Scancode scancode);

// The PC key code (scan x 256 + character) a key press gives by itself, for the keys that
// type no text or that type it with Ctrl or Alt held. None for the keys whose character
// comes from text input (the layout decides it), for modifiers and for unknown keys.
std::optional<uint16_t> pc_key_for_key_down(SDL_Scancode scancode, SDL_Keycode keycode,
                                            uint16_t modifiers);

// What one SDL keyboard event means to the session. The host keys: Alt+Enter full screen,
// F11 screenshot, F12 next disk, Shift+F12 eject, Ctrl+F9 quit.
struct KeyEvent {
    enum class Kind { None, PcKey, ToggleFullscreen, NextDisk, Eject, Screenshot, Quit };
    Kind kind = Kind::None;
    uint16_t code = 0; // for PcKey
};

// Turns SDL's key-down and text events into PC key codes. A printable key waits for its
// text event (so the layout and dead keys decide the character) and lends it its scan
// code; a typing key already given as a code on key-down (Alt+A) has its text dropped.
class KeyTranslator {
public:
    KeyEvent key_down(SDL_Scancode scancode, SDL_Keycode keycode, uint16_t modifiers);
    void key_up();
    // The PC codes of a text event's characters (those code page 437 has).
    std::vector<uint16_t> text_input(std::string_view utf8);

private:
    uint8_t pending_scan_ = 0; // the printable key whose text is due
    bool drop_text_ = false;   // the next text is that of a key already given
};

} // namespace host
