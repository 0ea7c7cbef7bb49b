/*
 * Turns SDL keyboard events into key codes for the PC, with the scan code in the high byte and the
 * character in the low one. A press goes through KeyTranslator::key_down(), which takes out the
 * host's own keys and then asks pc_key_for_key_down() for a code. When that gives none, the key's
 * scan code is kept for text_input(), which joins it to the character the layout produced. The two
 * members of KeyTranslator carry this from one event to the next, so presses, text and releases
 * must be passed on in the order SDL delivers them.
 */
#include "host/window/key_map.h"

#include "io/text.h"
#include "pc/cp437.h"
#include "pc/keycodes.h"

#include <array>

namespace host {

namespace {

// Set-1 codes by SDL scancode (SDL numbers keys by their place on a US keyboard).
constexpr auto kSet1 = [] {
    // Value-initialised, so a scancode not listed below keeps code 0, which stands for no such PC
    // key.
    std::array<Set1Scan, SDL_NUM_SCANCODES> t{};
    auto plain = [&t](SDL_Scancode s, uint8_t code) { t[s] = {code, false}; };
    auto extended = [&t](SDL_Scancode s, uint8_t code) { t[s] = {code, true}; };
    // SDL numbers the letters alphabetically while set 1 follows the rows of the keyboard, so the
    // codes need a table: A is 1Eh, B is 30h.
    constexpr uint8_t kLetters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                      0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                      0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
    for (int i = 0; i < 26; ++i)
        plain(SDL_Scancode(SDL_SCANCODE_A + i), kLetters[i]);
    // Both numberings run 1 to 9 and then 0, so an offset is enough: 1 gives 02h and 0 gives 0Bh.
    for (int i = 0; i < 10; ++i) // 1..9, 0
        plain(SDL_Scancode(SDL_SCANCODE_1 + i), uint8_t(0x02 + i));
    plain(SDL_SCANCODE_RETURN, 0x1C);
    plain(SDL_SCANCODE_ESCAPE, 0x01);
    plain(SDL_SCANCODE_BACKSPACE, 0x0E);
    plain(SDL_SCANCODE_TAB, 0x0F);
    plain(SDL_SCANCODE_SPACE, 0x39);
    plain(SDL_SCANCODE_MINUS, 0x0C);
    plain(SDL_SCANCODE_EQUALS, 0x0D);
    plain(SDL_SCANCODE_LEFTBRACKET, 0x1A);
    plain(SDL_SCANCODE_RIGHTBRACKET, 0x1B);
    plain(SDL_SCANCODE_BACKSLASH, 0x2B);
    plain(SDL_SCANCODE_NONUSHASH, 0x2B);
    plain(SDL_SCANCODE_SEMICOLON, 0x27);
    plain(SDL_SCANCODE_APOSTROPHE, 0x28);
    plain(SDL_SCANCODE_GRAVE, 0x29);
    plain(SDL_SCANCODE_COMMA, 0x33);
    plain(SDL_SCANCODE_PERIOD, 0x34);
    plain(SDL_SCANCODE_SLASH, 0x35);
    plain(SDL_SCANCODE_NONUSBACKSLASH, 0x56);
    plain(SDL_SCANCODE_CAPSLOCK, 0x3A);
    for (int i = 0; i < 10; ++i)
        plain(SDL_Scancode(SDL_SCANCODE_F1 + i), uint8_t(0x3B + i));
    plain(SDL_SCANCODE_F11, 0x57);
    plain(SDL_SCANCODE_F12, 0x58);
    plain(SDL_SCANCODE_NUMLOCKCLEAR, 0x45);
    plain(SDL_SCANCODE_SCROLLLOCK, 0x46);
    plain(SDL_SCANCODE_KP_MULTIPLY, 0x37);
    plain(SDL_SCANCODE_KP_MINUS, 0x4A);
    plain(SDL_SCANCODE_KP_PLUS, 0x4E);
    plain(SDL_SCANCODE_KP_7, 0x47);
    plain(SDL_SCANCODE_KP_8, 0x48);
    plain(SDL_SCANCODE_KP_9, 0x49);
    plain(SDL_SCANCODE_KP_4, 0x4B);
    plain(SDL_SCANCODE_KP_5, 0x4C);
    plain(SDL_SCANCODE_KP_6, 0x4D);
    plain(SDL_SCANCODE_KP_1, 0x4F);
    plain(SDL_SCANCODE_KP_2, 0x50);
    plain(SDL_SCANCODE_KP_3, 0x51);
    plain(SDL_SCANCODE_KP_0, 0x52);
    plain(SDL_SCANCODE_KP_PERIOD, 0x53);
    plain(SDL_SCANCODE_LCTRL, 0x1D);
    plain(SDL_SCANCODE_LSHIFT, 0x2A);
    plain(SDL_SCANCODE_RSHIFT, 0x36);
    plain(SDL_SCANCODE_LALT, 0x38);
    // Many of these share their code with a plain key, as keypad Enter does with Enter at 1Ch;
    // only the flag tells the two apart.
    extended(SDL_SCANCODE_KP_ENTER, 0x1C);
    extended(SDL_SCANCODE_RCTRL, 0x1D);
    extended(SDL_SCANCODE_KP_DIVIDE, 0x35);
    extended(SDL_SCANCODE_RALT, 0x38);
    extended(SDL_SCANCODE_HOME, 0x47);
    extended(SDL_SCANCODE_UP, 0x48);
    extended(SDL_SCANCODE_PAGEUP, 0x49);
    extended(SDL_SCANCODE_LEFT, 0x4B);
    extended(SDL_SCANCODE_RIGHT, 0x4D);
    extended(SDL_SCANCODE_END, 0x4F);
    extended(SDL_SCANCODE_DOWN, 0x50);
    extended(SDL_SCANCODE_PAGEDOWN, 0x51);
    extended(SDL_SCANCODE_INSERT, 0x52);
    extended(SDL_SCANCODE_DELETE, 0x53);
    extended(SDL_SCANCODE_LGUI, 0x5B);
    extended(SDL_SCANCODE_RGUI, 0x5C);
    extended(SDL_SCANCODE_APPLICATION, 0x5D);
    return t;
}();

// A cursor-pad key: its grey key, its keypad twin (used while Num Lock is off) and the
// scan codes the BIOS gives alone, with Ctrl and with Alt.
struct NavKey {
    SDL_Scancode grey;
    SDL_Scancode keypad;
    uint8_t plain, ctrl, alt;
};
// Keypad 5 has no row here, so pc_key_for_key_down() gives no code for it.
constexpr NavKey kNavKeys[] = {
    {SDL_SCANCODE_HOME, SDL_SCANCODE_KP_7, 0x47, 0x77, 0x97},
    {SDL_SCANCODE_UP, SDL_SCANCODE_KP_8, 0x48, 0x8D, 0x98},
    {SDL_SCANCODE_PAGEUP, SDL_SCANCODE_KP_9, 0x49, 0x84, 0x99},
    {SDL_SCANCODE_LEFT, SDL_SCANCODE_KP_4, 0x4B, 0x73, 0x9B},
    {SDL_SCANCODE_RIGHT, SDL_SCANCODE_KP_6, 0x4D, 0x74, 0x9D},
    {SDL_SCANCODE_END, SDL_SCANCODE_KP_1, 0x4F, 0x75, 0x9F},
    {SDL_SCANCODE_DOWN, SDL_SCANCODE_KP_2, 0x50, 0x91, 0xA0},
    {SDL_SCANCODE_PAGEDOWN, SDL_SCANCODE_KP_3, 0x51, 0x76, 0xA1},
    {SDL_SCANCODE_INSERT, SDL_SCANCODE_KP_0, 0x52, 0x92, 0xA2},
    {SDL_SCANCODE_DELETE, SDL_SCANCODE_KP_PERIOD, 0x53, 0x93, 0xA3},
};

// Leaves the character byte 0, which marks a key without a character: 47h becomes 4700h.
constexpr uint16_t scan_only(uint8_t scan) {
    return uint16_t(scan << 8);
}

// The letter a key stands for: the layout's, else the one at its place.
char letter_of(SDL_Scancode scancode, SDL_Keycode keycode) {
    // SDL reports letter keycodes in lower case whether or not Shift is held, so this range is
    // enough. Where the layout puts A at the US place of Q, the result is 'a'.
    if (keycode >= SDLK_a && keycode <= SDLK_z)
        return char(keycode);
    // Reached when the layout gives no Latin letter, as a Cyrillic one does, so that Ctrl and Alt
    // combinations still work by position.
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z)
        return char('a' + (scancode - SDL_SCANCODE_A));
    return 0;
}

// The index runs from 0 for F1 to 11 for F12 and is not checked here. With several modifiers held,
// Alt wins over Ctrl and Ctrl over Shift: Ctrl+Shift+F1 gives 5E00h.
std::optional<uint16_t> function_key(int index, bool shift, bool ctrl, bool alt) {
    // F1..F10, then F11 and F12 from the enhanced keyboard's own block.
    static constexpr uint8_t kPlain[12] = {0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40,
                                           0x41, 0x42, 0x43, 0x44, 0x85, 0x86};
    static constexpr uint8_t kShift[12] = {0x54, 0x55, 0x56, 0x57, 0x58, 0x59,
                                           0x5A, 0x5B, 0x5C, 0x5D, 0x87, 0x88};
    static constexpr uint8_t kCtrl[12] = {0x5E, 0x5F, 0x60, 0x61, 0x62, 0x63,
                                          0x64, 0x65, 0x66, 0x67, 0x89, 0x8A};
    static constexpr uint8_t kAlt[12] = {0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D,
                                         0x6E, 0x6F, 0x70, 0x71, 0x8B, 0x8C};
    if (alt)
        return scan_only(kAlt[index]);
    if (ctrl)
        return scan_only(kCtrl[index]);
    if (shift)
        return scan_only(kShift[index]);
    return scan_only(kPlain[index]);
}

// Ctrl with the punctuation keys that have a control character on the PC.
std::optional<uint16_t> ctrl_punctuation(SDL_Keycode keycode) {
    // The layout's character picks the case, but the scan code is that of the US key. Ctrl+[ gives
    // scan 1Ah with character 1Bh; Ctrl+2 has character 0, and only its scan code 03h identifies
    // it.
    switch (keycode) {
    case SDLK_LEFTBRACKET: return uint16_t(0x1A1B);
    case SDLK_BACKSLASH: return uint16_t(0x2B1C);
    case SDLK_RIGHTBRACKET: return uint16_t(0x1B1D);
    case SDLK_MINUS: return uint16_t(0x0C1F);
    case SDLK_2: return uint16_t(0x0300);
    case SDLK_6: return uint16_t(0x071E);
    default: return std::nullopt;
    }
}

// Alt with the top row: Alt+1..Alt+0 are 78h..81h, then - and =.
std::optional<uint16_t> alt_top_row(SDL_Scancode scancode) {
    // Relies on SDL numbering the row 1 to 9 and then 0 without a break, so 0 is the upper end of
    // the range.
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_0)
        return scan_only(uint8_t(0x78 + (scancode - SDL_SCANCODE_1)));
    if (scancode == SDL_SCANCODE_MINUS)
        return scan_only(0x82);
    if (scancode == SDL_SCANCODE_EQUALS)
        return scan_only(0x83);
    return std::nullopt;
}

bool is_modifier(SDL_Scancode s) {
    // SDL numbers the left and right Ctrl, Shift, Alt and GUI keys in one run from LCTRL to RGUI;
    // the lock keys and the mode key lie outside it.
    return (s >= SDL_SCANCODE_LCTRL && s <= SDL_SCANCODE_RGUI) || s == SDL_SCANCODE_CAPSLOCK ||
           s == SDL_SCANCODE_NUMLOCKCLEAR || s == SDL_SCANCODE_SCROLLLOCK || s == SDL_SCANCODE_MODE;
}

} // namespace

Set1Scan set1_scan(SDL_Scancode scancode) {
    // The table is indexed directly, so a scancode out of range must be turned away first; it gets
    // code 0 like an unknown key.
    if (scancode < 0 || scancode >= SDL_NUM_SCANCODES)
        return {};
    return kSet1[scancode];
}

std::optional<uint16_t> pc_key_for_key_down(SDL_Scancode scancode, SDL_Keycode keycode,
                                            uint16_t modifiers) {
    bool shift = modifiers & KMOD_SHIFT;
    bool ctrl = modifiers & KMOD_CTRL;
    // AltGr types characters; only a plain Alt makes Alt combinations.
    bool alt = (modifiers & KMOD_ALT) && !(modifiers & KMOD_MODE);
    bool num_lock = modifiers & KMOD_NUM;

    // With Num Lock on, a keypad key matches no row and falls through to the end without a code,
    // leaving its digit to text input. Shift makes no difference here, while Alt wins over Ctrl:
    // Ctrl+Home gives 7700h and Ctrl+Alt+Home 9700h.
    for (const NavKey& k : kNavKeys) {
        if (scancode == k.grey || (scancode == k.keypad && !num_lock))
            return scan_only(alt ? k.alt : ctrl ? k.ctrl : k.plain);
    }
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12)
        return function_key(scancode - SDL_SCANCODE_F1, shift, ctrl, alt);

    switch (scancode) {
    case SDL_SCANCODE_ESCAPE: return pc::key::kEsc;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: return ctrl ? pc::key::kCtrlEnter : pc::key::kEnter;
    case SDL_SCANCODE_TAB:
        return alt     ? scan_only(0xA5)
               : ctrl  ? scan_only(0x94)
               : shift ? pc::key::kShiftTab
                       : pc::key::kTab;
    case SDL_SCANCODE_BACKSPACE:
        return alt ? scan_only(0x0E) : ctrl ? uint16_t(0x0E7F) : pc::key::kBackspace;
    case SDL_SCANCODE_SPACE:
        if (alt)
            return scan_only(0x39);
        // Ctrl+Space is answered here with the ordinary space code, while a bare Space waits for
        // its text event.
        if (ctrl)
            return pc::key::kSpace;
        return std::nullopt;
    default: break;
    }

    // Letters come before the top row and punctuation, so a key that counts as a letter never
    // reaches those lookups. Without Ctrl or Alt it gives nothing, because Shift, Caps Lock and
    // the layout are settled in the text event.
    if (char letter = letter_of(scancode, keycode)) {
        if (alt)
            return pc::alt_key(letter);
        if (ctrl)
            return pc::ctrl_key(letter);
        return std::nullopt;
    }
    if (alt)
        return alt_top_row(scancode);
    if (ctrl)
        return ctrl_punctuation(keycode);
    return std::nullopt;
}

KeyEvent KeyTranslator::key_down(SDL_Scancode scancode, SDL_Keycode keycode, uint16_t modifiers) {
    // Each press starts afresh, so neither a scan code nor a drop request left by an earlier key
    // can affect this one.
    pending_scan_ = 0;
    drop_text_ = false;
    if (is_modifier(scancode))
        return {};
    bool alt = (modifiers & KMOD_ALT) && !(modifiers & KMOD_MODE);
    bool ctrl = modifiers & KMOD_CTRL;
    // The host keys are tested before the PC lookup, which has codes for them too: Ctrl+F9 would
    // otherwise reach the PC as 6600h. F11 and F12 are taken whatever modifiers are held.
    if (scancode == SDL_SCANCODE_F12)
        return {(modifiers & KMOD_SHIFT) ? KeyEvent::Kind::Eject : KeyEvent::Kind::NextDisk};
    if (scancode == SDL_SCANCODE_F11)
        return {KeyEvent::Kind::Screenshot};
    if (ctrl && scancode == SDL_SCANCODE_F9)
        return {KeyEvent::Kind::Quit};
    if (alt && (scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER))
        return {KeyEvent::Kind::ToggleFullscreen};
    if (auto code = pc_key_for_key_down(scancode, keycode, modifiers)) {
        // Only a key that types something has text to come after it.
        drop_text_ = !(keycode & SDLK_SCANCODE_MASK) && keycode >= 0x20 && keycode != 0x7F;
        return {KeyEvent::Kind::PcKey, *code};
    }
    // The extended flag is not kept, since a key code has room for one scan byte. A key without a
    // PC code leaves 0, and text_input() then looks the scan code up by character.
    pending_scan_ = set1_scan(scancode).code;
    return {};
}

// Releasing any key ends the wait. Text that arrives later takes its scan code from the character
// instead.
void KeyTranslator::key_up() {
    pending_scan_ = 0;
    drop_text_ = false;
}

std::vector<uint16_t> KeyTranslator::text_input(std::string_view utf8) {
    std::vector<uint16_t> codes;
    // One text event is swallowed whole, and the flag is cleared so that the next one gets
    // through.
    if (drop_text_) {
        drop_text_ = false;
        return codes;
    }
    while (!utf8.empty()) {
        // Malformed bytes give nothing and are dropped.
        io::Utf8Step step = io::decode_utf8(utf8);
        // The loop ends only if each step is at least one byte long, malformed input included.
        utf8.remove_prefix(step.length);
        auto c = step.code_point;
        if (!c || *c < 0x20 || *c == 0x7F)
            continue;
        auto ch = pc::unicode_to_cp437(*c);
        // A character that code page 437 lacks is skipped without using up the pending scan code.
        if (!ch)
            continue;
        // The key that typed it, else the key that types it on a US keyboard.
        uint8_t scan = pending_scan_ ? pending_scan_ : pc::scan_code_for_char(*ch);
        // Only the first character delivered gets the pressed key's scan code. If the A key yields
        // "ab", the first code is 1E61h and the 'b' has its scan code looked up.
        pending_scan_ = 0;
        codes.push_back(uint16_t(scan << 8 | *ch));
    }
    return codes;
}

} // namespace host
