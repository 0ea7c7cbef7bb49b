#pragma once

#include "pc/result.h"

#include <cstdint>

namespace kit {

// Status codes the kit reports, with the numbers its callers test for.
enum class KitError : uint8_t {
    None = 0,
    Escape = 1,               // the user pressed Esc
    NoMemory = 8,             // a buffer could not be taken from the far heap
    NoMatchingFile = 24,      // a file list found nothing to show
    DirectoryNotEntered = 26, // a directory of a file list cannot be entered
};

// What a kit part gives back: its value, or the KitError that prevented it. A part that
// reports this way also leaves the same code in Kit::last_error(), which callers that look at
// the kit's error code afterwards read.
template <class T>
using KitResult = pc::Result<T, KitError>;

// The display adapter class found at start-up, as an 8-bit code (11 is a colour VGA).
enum class AdapterClass : uint8_t {
    None = 0,
    Mda = 1,
    EgaMono = 2,
    McgaMono = 3,
    VgaMono = 4,
    Hercules = 5,
    HerculesPlus = 6,
    HerculesInColor = 7,
    Cga = 8,
    EgaColour = 9,
    McgaColour = 10,
    VgaColour = 11,
};

// The key as the kit's lists and menus compare it: any key giving carriage return is
// Enter (1C0Dh), any giving Esc is Esc (011Bh), and the grey cursor keys of an enhanced
// keyboard (character E0h) are the keypad's (character 0).
constexpr uint16_t canonical_key(uint16_t code) {
    uint8_t ch = uint8_t(code);
    if (ch == 0x0D)
        return 0x1C0D;
    if (ch == 0x1B)
        return 0x011B;
    if (ch == 0xE0 && (code >> 8) != 0)
        return uint16_t(code & 0xFF00);
    return code;
}

// A position on the screen or in a window: row first, both counted from 0.
struct CursorPos {
    int row = 0;
    int column = 0;
    friend constexpr bool operator==(CursorPos, CursorPos) = default;
};

} // namespace kit
