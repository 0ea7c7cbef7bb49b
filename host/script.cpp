/*
 * Turns script text into numbered steps, and host text into a form fit to print. parse_script()
 * cuts the text into lines, takes the first word as the command and checks its arguments before
 * adding a step; the first bad line ends the parse with an error that names it. Key names go
 * through key_code_for_name() and typed text through utf8_to_cp437(), so both are stored in the
 * PC's own codes. printable() stands apart and shares no state with the parser.
 */
#include "host/script.h"

#include "io/text.h"
#include "pc/cp437.h"
#include "pc/keycodes.h"

#include <array>
#include <cctype>
#include <charconv>
#include <utility>

namespace host {

namespace {

// Names match exactly, case included, and several may share a code, as Esc and Escape do. Keep the
// array size equal to the number of entries: a larger one would add blank names that match an
// empty name with code 0.
constexpr std::array<std::pair<std::string_view, uint16_t>, 24> kNamedKeys{{
    {"Esc", pc::key::kEsc},
    {"Enter", pc::key::kEnter},
    {"Tab", pc::key::kTab},
    {"Shift+Tab", pc::key::kShiftTab},
    {"Backspace", pc::key::kBackspace},
    {"Space", pc::key::kSpace},
    {"Up", pc::key::kUp},
    {"Down", pc::key::kDown},
    {"Left", pc::key::kLeft},
    {"Right", pc::key::kRight},
    {"Home", pc::key::kHome},
    {"End", pc::key::kEnd},
    {"PgUp", pc::key::kPgUp},
    {"PgDn", pc::key::kPgDn},
    {"Ins", pc::key::kIns},
    {"Del", pc::key::kDel},
    {"Alt+F1", pc::key::kAltF1},
    {"Ctrl+Enter", pc::key::kCtrlEnter},
    {"F11", pc::key::kF11},
    {"F12", pc::key::kF12},
    {"F10", pc::key::kF10},
    {"Escape", pc::key::kEsc},
    {"Return", pc::key::kEnter},
    {"Delete", pc::key::kDel},
}};

// A carriage return is dropped at the end alone, which lets lines ending in CR LF parse like the
// others.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// Decodes UTF-8 into code page 437 bytes. False on a character the PC cannot show.
bool utf8_to_cp437(std::string_view in, std::string& out) {
    while (!in.empty()) {
        io::Utf8Step step = io::decode_utf8(in);
        if (!step.code_point)
            return false;
        auto byte = pc::unicode_to_cp437(*step.code_point);
        if (!byte)
            return false;
        // On failure `out` keeps what was converted so far, so its content counts only after a
        // true result.
        out.push_back(char(*byte));
        in.remove_prefix(step.length);
    }
    return true;
}

} // namespace

// Tries the table first, then F1 to F10, Ctrl or Alt with a letter, and last a single character.
// The table has to come first: F11 and F12 would be refused by the number branch, which accepts 1
// to 10.
std::optional<uint16_t> key_code_for_name(std::string_view name) {
    for (auto [n, code] : kNamedKeys)
        if (n == name)
            return code;
    if (name.size() >= 2 && name[0] == 'F' && std::isdigit(uint8_t(name[1]))) {
        int n = 0;
        auto [end, ec] = std::from_chars(name.data() + 1, name.data() + name.size(), n);
        // The number must use up the whole name, so "F1x" is refused instead of being read as F1.
        if (ec == std::errc() && end == name.data() + name.size() && n >= 1 && n <= 10)
            return pc::key::function(n);
        return std::nullopt;
    }
    // The cast matters: isalpha() is undefined for a negative char, which a byte of a UTF-8 name
    // can be.
    if (name.size() == 6 && name.substr(0, 5) == "Ctrl+" && std::isalpha(uint8_t(name[5])))
        return pc::ctrl_key(name[5]);
    if (name.size() == 5 && name.substr(0, 4) == "Alt+" && std::isalpha(uint8_t(name[4])))
        return pc::alt_key(name[4]);
    std::string bytes;
    // The length is tested after conversion, since one character may take several UTF-8 bytes but
    // becomes a single code page 437 byte.
    if (utf8_to_cp437(name, bytes) && bytes.size() == 1)
        return pc::key_for_char(uint8_t(bytes[0]));
    return std::nullopt;
}

// Copies printable ASCII and well-formed UTF-8 from U+00A0 up, and writes other bytes as \x and
// two hex digits, so control characters do not reach the output raw.
std::string printable(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    auto escape = [&](uint8_t byte) {
        out += "\\x";
        out += kHex[byte >> 4];
        out += kHex[byte & 15];
    };
    for (size_t i = 0; i < text.size();) {
        const uint8_t b = uint8_t(text[i]);
        if (b < 0x20 || b == 0x7F) {
            escape(b);
            ++i;
            continue;
        }
        if (b < 0x80) {
            out += char(b);
            ++i;
            continue;
        }
        // A whole UTF-8 sequence of a character from U+00A0 up is kept.
        const size_t len = (b & 0xE0) == 0xC0   ? 2
                           : (b & 0xF0) == 0xE0 ? 3
                           : (b & 0xF8) == 0xF0 ? 4
                                                : 0;
        // A sequence cut off by the end of the text fails here, before the loop could read past
        // it.
        bool whole = len > 0 && i + len <= text.size();
        char32_t c = len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
        for (size_t k = 1; whole && k < len; ++k) {
            const uint8_t cont = uint8_t(text[i + k]);
            whole = (cont & 0xC0) == 0x80;
            c = (c << 6) | (cont & 0x3F);
        }
        // The least value for a length refuses overlong forms and, for two bytes, the controls
        // U+0080 to U+009F. C3 A9 gives (3 << 6) | 29h = E9h and is kept; C2 85 gives 85h, below
        // A0h, and comes out as \xC2\x85.
        const char32_t least = len == 2 ? 0xA0 : len == 3 ? 0x800 : 0x10000;
        if (whole && c >= least && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF)) {
            out.append(text.substr(i, len));
            i += len;
        } else {
            // One byte is escaped and the scan resumes at the next, so a good character right
            // after a broken one is still found.
            escape(b);
            ++i;
        }
    }
    return out;
}

// Reads the script line by line, counting from 1, blank and comment lines included, so errors and
// steps carry the number an editor shows. On an error the steps read before it remain in the
// result beside the message.
ParsedScript parse_script(std::string_view text) {
    ParsedScript out;
    int number = 0;
    // The test on `number` lets an empty script through once; it yields no steps and no error.
    while (!text.empty() || number == 0) {
        ++number;
        size_t nl = text.find('\n');
        std::string_view raw = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
        std::string_view line = trim(raw);
        auto fail = [&](const std::string& why) {
            out.error = "line " + std::to_string(number) + ": " + why;
            return out;
        };
        if (line.empty() || line[0] == '#') {
            if (text.empty())
                break;
            continue;
        }
        size_t sp = line.find_first_of(" \t");
        std::string_view word = line.substr(0, sp);
        std::string_view rest = sp == std::string_view::npos ? "" : trim(line.substr(sp));

        // The whole text must be digits: from_chars takes no sign or leading blank for an unsigned
        // value, and an empty or overflowing number is an error.
        auto parse_number = [](std::string_view s, uint32_t& v) {
            auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
            return ec == std::errc() && end == s.data() + s.size();
        };

        if (word == "key") {
            std::string_view name = rest;
            uint32_t count = 1;
            // "key NAME xN"; a lone "x" is the letter itself.
            size_t last = rest.find_last_of(" \t");
            // For "key Down x3" the last blank is at 4 and an x follows, so 3 is the count and
            // "Down" the name. In "key x" there is no blank in `rest`, so x stays the name.
            if (last != std::string_view::npos && last + 1 < rest.size() && rest[last + 1] == 'x') {
                if (!parse_number(rest.substr(last + 2), count) || count == 0 ||
                    count > kMaxKeyRepeat)
                    return fail("bad repeat count in '" + std::string(line) + "' (1 to " +
                                std::to_string(kMaxKeyRepeat) + ")");
                name = trim(rest.substr(0, last));
            }
            // "key  " with a blank is the space bar's name spelt out.
            if (name.empty() && !raw.empty())
                return fail("key needs a name");
            auto code = key_code_for_name(name);
            if (!code)
                return fail("unknown key '" + std::string(name) + "'");
            out.lines.push_back({number, KeyPress{*code, int(count)}});
        } else if (word == "type") {
            // Keep the text as written after the one separating blank.
            std::string_view after =
                sp == std::string_view::npos ? "" : raw.substr(raw.find(word) + 5);
            // Taken from `raw`, not the trimmed line, so trailing blanks are typed too; the
            // carriage return of a CR LF ending is not.
            while (!after.empty() && (after.back() == '\r'))
                after.remove_suffix(1);
            std::string bytes;
            if (!utf8_to_cp437(after, bytes))
                return fail("text has a character the PC cannot type");
            out.lines.push_back({number, TypeText{bytes}});
        } else if (word == "wait") {
            uint32_t ms = 0;
            if (!parse_number(rest, ms))
                return fail("wait needs a number of milliseconds");
            out.lines.push_back({number, WaitTime{ms}});
        } else if (word == "disk" || word == "eject") {
            // A bare letter is required, so "a:" is refused; either case will do, since the letter
            // is stored in upper case.
            if (rest.size() != 1 || !std::isalpha(uint8_t(rest[0])))
                return fail(std::string(word) + " needs a drive letter");
            out.lines.push_back({number, ChangeDisk{io::ascii_upper(rest[0]), word == "eject"}});
        } else if (word == "mouse" || word == "click" || word == "drag" || word == "wheel") {
            std::vector<std::string_view> args;
            // `rest` is trimmed before the loop and after each cut, so runs of blanks between
            // arguments give no empty ones.
            for (std::string_view r = rest; !r.empty();) {
                size_t end = r.find_first_of(" \t");
                args.push_back(r.substr(0, end));
                r = end == std::string_view::npos ? "" : trim(r.substr(end));
            }
            MouseStep m;
            if (word == "wheel") {
                uint32_t count = 1;
                bool up = !args.empty() && args[0] == "up";
                // The emptiness test comes first because the later ones read args[0]. A lone "x"
                // is too short to be a count.
                if (args.empty() || args.size() > 2 || (!up && args[0] != "down") ||
                    (args.size() == 2 && (args[1].size() < 2 || args[1][0] != 'x' ||
                                          !parse_number(args[1].substr(1), count) || count == 0 ||
                                          count > kMaxKeyRepeat)))
                    return fail("wheel needs up or down and a count xN at most");
                m.kind = MouseStep::Kind::Wheel;
                // Up is negative, as in HostInput::wheel: "wheel up x3" gives -3.
                m.notches = up ? -int(count) : int(count);
                out.lines.push_back({number, m});
            } else {
                size_t cells = word == "drag" ? 4 : 2;
                // "click 5 10 right" has 2 + 1 arguments and passes; a mouse move presses no
                // button, so there "right" is refused.
                bool right = args.size() == cells + 1 && args.back() == "right" && word != "mouse";
                std::vector<uint32_t> n(cells);
                bool good = args.size() == cells || right;
                // The count is checked before this loop, so args[i] exists. Numbers up to 999
                // pass; whether the cell lies on the screen is not tested here.
                for (size_t i = 0; good && i < cells; ++i)
                    good = parse_number(args[i], n[i]) && n[i] < 1000;
                if (!good)
                    return fail(std::string(word) + " needs ROW COL" +
                                (word == "drag" ? " ROW COL" : "") +
                                (word == "mouse" ? "" : " [right]"));
                m.kind = word == "mouse"   ? MouseStep::Kind::Move
                         : word == "click" ? MouseStep::Kind::Click
                                           : MouseStep::Kind::Drag;
                m.row = int(n[0]);
                m.column = int(n[1]);
                if (cells == 4) {
                    m.to_row = int(n[2]);
                    m.to_column = int(n[3]);
                }
                m.right = right;
                out.lines.push_back({number, m});
            }
        } else if (word == "screen") {
            if (rest.empty())
                return fail("screen needs a file name");
            // The name is the whole rest of the line, so it may contain blanks.
            out.lines.push_back({number, DumpScreen{std::string(rest)}});
        } else if (word == "shot") {
            if (rest.empty())
                return fail("shot needs a file name");
            out.lines.push_back({number, TakeShot{std::string(rest)}});
        } else {
            return fail("unknown command '" + std::string(word) + "'");
        }
        if (text.empty())
            break;
    }
    return out;
}

} // namespace host
