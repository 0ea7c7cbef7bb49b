#pragma once

#include <cstdint>
#include <string>

namespace kit {

// How a window's frame is drawn.
enum class BorderStyle : uint8_t {
    Single = 0,
    Double = 1,
    SingleTopDoubleSide = 2, // single horizontal lines, double vertical ones
    DoubleTopSingleSide = 3, // double horizontal lines, single vertical ones
    HalfBlock = 4,
    None = 5, // the frame cells are blanks in the border attribute
};

enum class TitleAlign : uint8_t { Left = 1, Centre = 2, Right = 3 };

enum class BorderEdge : uint8_t { Top = 0, Bottom = 1 };

// Where a window goes and how it looks. Corners are screen rows 0-24 and columns 0-79,
// inclusive; a window is at least 3 x 3 so that it has an interior.
struct WindowPlace {
    int top = 0;
    int left = 0;
    int bottom = 24;
    int right = 79;
    BorderStyle border = BorderStyle::Single;
    uint8_t border_attr = 0x07;
    uint8_t text_attr = 0x07;
};

// Names one open window. Ids are never reused within one kit.
struct WindowId {
    int value = 0;
    friend constexpr bool operator==(WindowId, WindowId) = default;
};

// What a caller may read about an open window. Interior rows and columns count from the
// first cell inside the border.
struct WindowInfo {
    WindowPlace place;
    int interior_rows = 0;
    int interior_columns = 0;
    // The output position of formatted print. A column equal to interior_columns, or a
    // row equal to interior_rows, means the next character wraps or scrolls first.
    int cursor_row = 0;
    int cursor_column = 0;
    // The attribute formatted print uses now (Esc 'A' changes it).
    uint8_t text_attr = 0x07;
    bool shadow = false;
    std::string title;
    // The help category last set while the window was active.
    uint16_t help_category = 0;
};

// The control characters and sequences of formatted print.
namespace ctl {
constexpr char kBell = '\a';
constexpr char kBackspace = '\b';
constexpr char kTab = '\t';
constexpr char kNewline = '\n';
constexpr char kCarriageReturn = '\r';
constexpr char kEscape = '\x1B';
constexpr char kSetAttr = 'A'; // Esc 'A' attr: the next byte becomes the text attribute
constexpr int kTabWidth = 8;
// Bytes an Esc sequence takes, the Esc itself, its code letter and the code's arguments.
constexpr int sequence_length(char code) {
    return code == kSetAttr ? 3 : 2;
}
} // namespace ctl

} // namespace kit
