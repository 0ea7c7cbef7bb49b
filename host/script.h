#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace host {

// One line of a session script.
struct KeyPress {
    uint16_t code;
    int count;
};
struct TypeText {
    std::string text; // code page 437 bytes
};
struct WaitTime {
    uint32_t ms;
};
struct ChangeDisk {
    char drive;
    bool eject = false; // takes the disk out instead
};
struct DumpScreen {
    std::string file;
};
struct TakeShot {
    std::string file;
};
// mouse ROW COL, click ROW COL [right], wheel up|down [xN], drag ROW COL ROW COL [right].
struct MouseStep {
    enum class Kind { Move, Click, Wheel, Drag };
    Kind kind = Kind::Move;
    int row = 0, column = 0;
    int to_row = 0, to_column = 0; // where a drag ends
    bool right = false;
    int notches = 0; // the wheel: negative up, one notch a step
};
using ScriptStep =
    std::variant<KeyPress, TypeText, WaitTime, ChangeDisk, DumpScreen, TakeShot, MouseStep>;

struct ScriptLine {
    int line_number;
    ScriptStep step;
};

struct ParsedScript {
    std::vector<ScriptLine> lines;
    std::string error; // "line N: ..." when the script is not valid
};

// The most presses one `key NAME xN` line may ask for.
inline constexpr uint32_t kMaxKeyRepeat = 100000;

ParsedScript parse_script(std::string_view text);

// Text from outside made safe to show on a terminal: control bytes (C0, DEL, and C1 whether
// raw or UTF-8) and bytes that are not UTF-8 become \xNN; everything else stays as it is.
std::string printable(std::string_view text);
// The key code of a key name (Esc, Enter, F1, Alt+F1, Ctrl+U, 'a', ...).
std::optional<uint16_t> key_code_for_name(std::string_view name);

} // namespace host
