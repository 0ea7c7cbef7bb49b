#pragma once

#include <cstdint>

namespace pc {

// 16-bit key codes as the BIOS keyboard services return them: scan code × 256 + character.
namespace key {
constexpr uint16_t kEsc = 0x011B;
constexpr uint16_t kBackspace = 0x0E08;
constexpr uint16_t kTab = 0x0F09;
constexpr uint16_t kShiftTab = 0x0F00;
constexpr uint16_t kEnter = 0x1C0D;
constexpr uint16_t kCtrlEnter = 0x1C0A;
constexpr uint16_t kSpace = 0x3920;
constexpr uint16_t kF1 = 0x3B00;
constexpr uint16_t kF10 = 0x4400;
constexpr uint16_t kF11 = 0x8500;
constexpr uint16_t kF12 = 0x8600;
constexpr uint16_t kShiftF12 = 0x8800;
constexpr uint16_t kAltF1 = 0x6800;
constexpr uint16_t kHome = 0x4700;
constexpr uint16_t kUp = 0x4800;
constexpr uint16_t kPgUp = 0x4900;
constexpr uint16_t kLeft = 0x4B00;
constexpr uint16_t kRight = 0x4D00;
constexpr uint16_t kEnd = 0x4F00;
constexpr uint16_t kDown = 0x5000;
constexpr uint16_t kPgDn = 0x5100;
constexpr uint16_t kIns = 0x5200;
constexpr uint16_t kDel = 0x5300;

// F1..F10 by number (1-based).
constexpr uint16_t function(int n) {
    return uint16_t((0x3A + n) << 8);
}
} // namespace key

// The set-1 scan code of the key that types `ch` on a US keyboard (0 when none does).
uint8_t scan_code_for_char(uint8_t ch);
// The code a key press gives for the character `ch` (its scan code and the character).
inline uint16_t key_for_char(uint8_t ch) {
    return uint16_t(scan_code_for_char(ch) << 8 | ch);
}
// Ctrl+letter: the letter's scan code and the control character (Ctrl+U = 1615h).
uint16_t ctrl_key(char letter);
// Alt+letter: the letter's scan code and no character.
uint16_t alt_key(char letter);

} // namespace pc
