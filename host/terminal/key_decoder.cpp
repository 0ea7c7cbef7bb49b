#include "host/terminal/key_decoder.h"

#include "io/text.h"
#include "pc/cp437.h"
#include "pc/keycodes.h"

#include <array>

namespace host::terminal {

namespace {

constexpr uint8_t kEsc = 0x1B;
// Longest control sequence or string we wait for; longer ones are dropped as garbage.
constexpr size_t kMaxCsi = 64;
constexpr size_t kMaxString = 4096;

struct Mods {
    bool shift = false, alt = false, ctrl = false;
};

Mods mods_from_param(int param) {
    int m = param > 1 ? param - 1 : 0;
    return {bool(m & 1), bool(m & 2), bool(m & 4)};
}

// Scan codes of a key alone and with Shift, Ctrl and Alt (character 0).
struct NamedKey {
    uint8_t plain, shift, ctrl, alt;
};

enum class Named { Up, Down, Left, Right, Home, End, PgUp, PgDn, Ins, Del };
constexpr std::array<NamedKey, 10> kNamed{{
    {0x48, 0x48, 0x8D, 0x98}, // Up
    {0x50, 0x50, 0x91, 0xA0}, // Down
    {0x4B, 0x4B, 0x73, 0x9B}, // Left
    {0x4D, 0x4D, 0x74, 0x9D}, // Right
    {0x47, 0x47, 0x77, 0x97}, // Home
    {0x4F, 0x4F, 0x75, 0x9F}, // End
    {0x49, 0x49, 0x84, 0x99}, // PgUp
    {0x51, 0x51, 0x76, 0xA1}, // PgDn
    {0x52, 0x52, 0x92, 0xA2}, // Ins
    {0x53, 0x53, 0x93, 0xA3}, // Del
}};

uint16_t scan_only(uint8_t scan) {
    return uint16_t(scan << 8);
}

uint16_t named(Named which, Mods m) {
    const NamedKey& k = kNamed[size_t(which)];
    return scan_only(m.alt ? k.alt : m.ctrl ? k.ctrl : m.shift ? k.shift : k.plain);
}

// F1-F12 with their modifiers.
uint16_t function_key(int n, Mods m) {
    if (n <= 10) {
        int base = m.alt ? 0x68 : m.ctrl ? 0x5E : m.shift ? 0x54 : 0x3B;
        return scan_only(uint8_t(base + n - 1));
    }
    int base = m.alt ? 0x8B : m.ctrl ? 0x89 : m.shift ? 0x87 : 0x85;
    return scan_only(uint8_t(base + n - 11));
}

// Alt with a character key: the key's scan code alone; the number row has codes of its own.
std::optional<uint16_t> alt_char(uint8_t ch) {
    if (ch >= '1' && ch <= '9')
        return scan_only(uint8_t(0x78 + ch - '1'));
    if (ch == '0')
        return scan_only(0x81);
    if (ch == '-' || ch == '_')
        return scan_only(0x82);
    if (ch == '=' || ch == '+')
        return scan_only(0x83);
    if (ch == ' ')
        return pc::key::kSpace;
    uint8_t scan = pc::scan_code_for_char(ch);
    if (!scan)
        return std::nullopt;
    return scan_only(scan);
}

// Ctrl with a character key, where the PC gives a control character.
std::optional<uint16_t> ctrl_char(uint8_t ch) {
    if ((ch | 0x20) >= 'a' && (ch | 0x20) <= 'z')
        return pc::ctrl_key(char(ch));
    switch (ch) {
    case '2':
    case '@':
    case ' ': return uint16_t(0x0300);
    case '6':
    case '^': return uint16_t(0x071E);
    case '-':
    case '_': return uint16_t(0x0C1F);
    case '[': return uint16_t(0x1A1B);
    case '\\': return uint16_t(0x2B1C);
    case ']': return uint16_t(0x1B1D);
    default: return std::nullopt;
    }
}

// A key typed as one byte below 80h.
std::optional<uint16_t> key_for_byte(uint8_t b) {
    switch (b) {
    case 0x0D: return pc::key::kEnter;
    case 0x0A: return pc::key::kCtrlEnter; // many terminals cannot send Ctrl+Enter; LF stands in
    case 0x09: return pc::key::kTab;
    case 0x7F:
    case 0x08: return pc::key::kBackspace;
    case 0x1B: return pc::key::kEsc;
    case 0x00: return uint16_t(0x0300);
    case 0x1C: return uint16_t(0x2B1C);
    case 0x1D: return uint16_t(0x1B1D);
    case 0x1E: return uint16_t(0x071E);
    case 0x1F: return uint16_t(0x0C1F);
    default: break;
    }
    if (b < 0x20)
        return pc::ctrl_key(char('a' + b - 1));
    if (b < 0x7F)
        return pc::key_for_char(b);
    return std::nullopt;
}

// Esc followed by a byte: Alt with that key.
std::optional<uint16_t> alt_byte(uint8_t b) {
    switch (b) {
    case 0x0D: return uint16_t(0xA600);
    case 0x09: return uint16_t(0xA500);
    case 0x7F:
    case 0x08: return uint16_t(0x0E00);
    default: break;
    }
    if (b >= 0x20 && b < 0x7F)
        return alt_char(b);
    return std::nullopt;
}

DecodeStep key_step(size_t consumed, std::optional<uint16_t> key) {
    DecodeStep step{consumed, std::nullopt};
    if (key)
        step.event = InputEvent{InputEvent::Kind::Key, *key, {}, {}};
    return step;
}

DecodeStep reply_step(std::span<const uint8_t> bytes, size_t consumed) {
    InputEvent e{
        InputEvent::Kind::Reply, 0, std::string(bytes.begin(), bytes.begin() + consumed), {}};
    return {consumed, std::move(e)};
}

// The numbers of a CSI parameter string: ';' separates, ':' starts sub-parameters (only
// the first of each is kept). Missing numbers are 0.
std::array<int, 4> csi_numbers(std::span<const uint8_t> params) {
    std::array<int, 4> n{};
    size_t i = 0;
    bool in_sub = false;
    for (uint8_t b : params) {
        if (b == ';') {
            if (++i == n.size())
                break;
            in_sub = false;
        } else if (b == ':') {
            in_sub = true;
        } else if (b >= '0' && b <= '9' && !in_sub) {
            if (n[i] < 1'000'000)
                n[i] = n[i] * 10 + (b - '0');
        }
    }
    return n;
}

std::optional<uint16_t> tilde_key(int code, Mods m) {
    switch (code) {
    case 1:
    case 7: return named(Named::Home, m);
    case 2: return named(Named::Ins, m);
    case 3: return named(Named::Del, m);
    case 4:
    case 8: return named(Named::End, m);
    case 5: return named(Named::PgUp, m);
    case 6: return named(Named::PgDn, m);
    case 11:
    case 12:
    case 13:
    case 14:
    case 15: return function_key(code - 10, m);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21: return function_key(code - 11, m);
    case 23:
    case 24: return function_key(code - 12, m);
    default: return std::nullopt;
    }
}

std::optional<uint16_t> letter_final_key(uint8_t final, Mods m) {
    switch (final) {
    case 'A': return named(Named::Up, m);
    case 'B': return named(Named::Down, m);
    case 'C': return named(Named::Right, m);
    case 'D': return named(Named::Left, m);
    case 'H': return named(Named::Home, m);
    case 'F': return named(Named::End, m);
    case 'P': return function_key(1, m);
    case 'Q': return function_key(2, m);
    case 'R': return function_key(3, m);
    case 'S': return function_key(4, m);
    case 'Z': return pc::key::kShiftTab;
    case 'M': return m.ctrl ? pc::key::kCtrlEnter : pc::key::kEnter; // keypad Enter (SS3)
    default: return std::nullopt;
    }
}

// Pre: bytes[0..1] is ESC [.
DecodeStep decode_csi(std::span<const uint8_t> bytes, bool at_end) {
    size_t i = 2;
    while (i < bytes.size() && bytes[i] >= 0x30 && bytes[i] <= 0x3F)
        ++i;
    size_t params_end = i;
    while (i < bytes.size() && bytes[i] >= 0x20 && bytes[i] <= 0x2F)
        ++i;
    if (i >= bytes.size()) {
        if (i > kMaxCsi)
            return {bytes.size(), std::nullopt};
        if (!at_end)
            return {0, std::nullopt};
        return key_step(1, pc::key::kEsc);
    }
    uint8_t final = bytes[i];
    size_t consumed = i + 1;
    if (final < 0x40 || final > 0x7E) // a control byte inside: drop what came before it
        return {i, std::nullopt};

    std::span<const uint8_t> params = bytes.subspan(2, params_end - 2);
    bool has_intermediate = params_end != i;
    if (!params.empty() && (params[0] == '?' || params[0] == '>' || params[0] == '=')) {
        // Answers to queries: device attributes, keyboard flags, graphics attributes.
        return reply_step(bytes, consumed);
    }
    if (!has_intermediate && !params.empty() && params[0] == '<') {
        auto text =
            std::string_view(reinterpret_cast<const char*>(params.data()) + 1, params.size() - 1);
        auto report = decode_sgr_mouse(text, char(final));
        if (!report)
            return {consumed, std::nullopt};
        InputEvent e;
        e.kind = InputEvent::Kind::Mouse;
        e.mouse = *report;
        return {consumed, e};
    }
    if (!has_intermediate && params.empty() && final == 'M') {
        // The legacy X10 report: three raw bytes follow, which must not read as keys.
        if (bytes.size() >= consumed + 3)
            return {consumed + 3, std::nullopt};
        return at_end ? DecodeStep{bytes.size(), std::nullopt} : DecodeStep{0, std::nullopt};
    }
    if (has_intermediate || (!params.empty() && params[0] == '<')) // others we do not use
        return {consumed, std::nullopt};
    // Window reports, device attributes without prefix, status reports.
    if (final == 't' || final == 'c' || final == 'n')
        return reply_step(bytes, consumed);

    std::array<int, 4> n = csi_numbers(params);
    switch (final) {
    case '~':
        if (n[0] == 27) // xterm's modifyOtherKeys: 27 ; modifier ; code ~
            return key_step(consumed, key_for_codepoint(uint32_t(n[2]), n[1]));
        return key_step(consumed, tilde_key(n[0], mods_from_param(n[1])));
    case 'u': return key_step(consumed, key_for_codepoint(uint32_t(n[0]), n[1]));
    default: return key_step(consumed, letter_final_key(final, mods_from_param(n[1])));
    }
}

// Pre: bytes[0] is ESC and bytes[1] opens a string (APC, DCS, OSC, PM, SOS), which ends
// at ST (ESC \) or, for OSC, BEL.
DecodeStep decode_string(std::span<const uint8_t> bytes, bool at_end) {
    for (size_t i = 2; i < bytes.size(); ++i) {
        if (bytes[i] == 0x07)
            return reply_step(bytes, i + 1);
        if (bytes[i] == kEsc) {
            if (i + 1 >= bytes.size())
                break;
            if (bytes[i + 1] == '\\')
                return reply_step(bytes, i + 2);
        }
    }
    if (bytes.size() > kMaxString)
        return {bytes.size(), std::nullopt};
    if (!at_end)
        return {0, std::nullopt};
    // Nothing more came: it was Alt with a key after all.
    return key_step(2, alt_byte(bytes[1]));
}

DecodeStep decode_escape(std::span<const uint8_t> bytes, bool at_end) {
    if (bytes.size() < 2)
        return at_end ? key_step(1, pc::key::kEsc) : DecodeStep{0, std::nullopt};
    uint8_t b1 = bytes[1];
    if (b1 == '[')
        return decode_csi(bytes, at_end);
    if (b1 == 'O') {
        if (bytes.size() < 3)
            return at_end ? key_step(2, alt_byte('O')) : DecodeStep{0, std::nullopt};
        if (bytes[2] < 0x40 || bytes[2] > 0x7E) // not SS3 after all: Alt+O, then the rest
            return key_step(2, alt_byte('O'));
        return key_step(3, letter_final_key(bytes[2], Mods{}));
    }
    if (b1 == '_' || b1 == 'P' || b1 == ']' || b1 == '^' || b1 == 'X')
        return decode_string(bytes, at_end);
    if (auto key = alt_byte(b1))
        return key_step(2, key);
    return key_step(1, pc::key::kEsc); // the next byte is read on its own
}

DecodeStep decode_utf8(std::span<const uint8_t> bytes, bool at_end) {
    io::Utf8Step step = io::decode_utf8(bytes);
    if (step.cut_short && !at_end)
        return {0, std::nullopt}; // wait for the rest
    if (!step.code_point)
        return {step.length, std::nullopt};
    return key_step(step.length, key_for_codepoint(uint32_t(*step.code_point), 1));
}

} // namespace

std::optional<uint16_t> key_for_codepoint(uint32_t cp, int modifier_param) {
    Mods m = mods_from_param(modifier_param);
    switch (cp) {
    case 27: return m.alt ? uint16_t(0x0100) : pc::key::kEsc;
    case 13:
    case 57414: // keypad Enter
        return m.ctrl ? pc::key::kCtrlEnter : m.alt ? uint16_t(0xA600) : pc::key::kEnter;
    case 9:
        return m.shift  ? pc::key::kShiftTab
               : m.ctrl ? uint16_t(0x9400)
               : m.alt  ? uint16_t(0xA500)
                        : pc::key::kTab;
    case 8:
    case 127: return m.ctrl ? uint16_t(0x0E7F) : m.alt ? uint16_t(0x0E00) : pc::key::kBackspace;
    case 57417: return named(Named::Left, m);
    case 57418: return named(Named::Right, m);
    case 57419: return named(Named::Up, m);
    case 57420: return named(Named::Down, m);
    case 57421: return named(Named::PgUp, m);
    case 57422: return named(Named::PgDn, m);
    case 57423: return named(Named::Home, m);
    case 57424: return named(Named::End, m);
    case 57425: return named(Named::Ins, m);
    case 57426: return named(Named::Del, m);
    default: break;
    }
    // kitty's keypad keys type their characters.
    if (cp >= 57399 && cp <= 57408)
        cp = '0' + (cp - 57399);
    else if (cp >= 57409 && cp <= 57413)
        cp = uint32_t("./*-+"[cp - 57409]);
    if (cp < 0x80) {
        uint8_t ch = uint8_t(cp);
        if (ch < 0x20 || ch == 0x7F)
            return key_for_byte(ch);
        if (m.alt)
            return alt_char(ch);
        if (m.ctrl)
            if (auto key = ctrl_char(ch))
                return key;
        if (m.shift && ch >= 'a' && ch <= 'z')
            ch = uint8_t(ch - 0x20);
        return pc::key_for_char(ch);
    }
    if (auto b = pc::unicode_to_cp437(char32_t(cp)); b && *b >= 0x80)
        return uint16_t(*b);
    return std::nullopt;
}

DecodeStep decode_one(std::span<const uint8_t> bytes, bool at_end) {
    uint8_t b0 = bytes[0];
    if (b0 == kEsc)
        return decode_escape(bytes, at_end);
    if (b0 < 0x80)
        return key_step(1, key_for_byte(b0));
    return decode_utf8(bytes, at_end);
}

std::vector<InputEvent> decode_all(std::string_view text) {
    std::vector<InputEvent> out;
    auto bytes = std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    while (!bytes.empty()) {
        DecodeStep step = decode_one(bytes, true);
        if (step.event)
            out.push_back(std::move(*step.event));
        bytes = bytes.subspan(step.consumed);
    }
    return out;
}

void KeyDecoder::feed(std::string_view bytes, uint64_t now_us) {
    if (bytes.empty())
        return;
    pending_.append(bytes);
    last_byte_us_ = now_us;
}

void KeyDecoder::take(uint64_t now_us, std::vector<InputEvent>& out) {
    bool at_end = now_us >= last_byte_us_ + timeout_us_;
    size_t used = 0;
    while (used < pending_.size()) {
        auto bytes = std::span(reinterpret_cast<const uint8_t*>(pending_.data()) + used,
                               pending_.size() - used);
        DecodeStep step = decode_one(bytes, at_end);
        if (step.consumed == 0)
            break;
        if (step.event)
            out.push_back(std::move(*step.event));
        used += step.consumed;
    }
    pending_.erase(0, used);
}

std::optional<uint64_t> KeyDecoder::deadline_us() const {
    if (pending_.empty())
        return std::nullopt;
    return last_byte_us_ + timeout_us_;
}

} // namespace host::terminal
