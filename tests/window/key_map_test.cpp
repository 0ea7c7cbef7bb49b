/*
 * Feeds SDL key and text events to the key mapping and compares the results with the codes a PC's
 * BIOS gives, scan code in the high byte and character in the low. The plain functions set1_scan
 * and pc_key_for_key_down are checked row by row from tables. KeyTranslator is driven through
 * sequences of key_down, text_input and key_up, because the text it returns depends on the key
 * that went before. A key that types a character gives nothing on key-down and arrives as text, so
 * the tests also check that no key comes through twice.
 */
#include "host/window/key_map.h"

#include "pc/keycodes.h"

#include <gtest/gtest.h>

#include <iomanip>
#include <sstream>

namespace host {
namespace {

// Four digits with leading zeros, so 1Eh is shown as 001Eh and the scan code and character halves
// can be read off a failure message.
std::string hex(uint16_t v) {
    std::ostringstream s;
    s << std::hex << std::uppercase << std::setw(4) << std::setfill('0') << v << "h";
    return s.str();
}

// The expected value pairs a set 1 code with a flag for the E0 prefix.
struct ScanCase {
    SDL_Scancode scancode;
    Set1Scan expected;
};

// The flag is what separates keys that share a code: Enter and keypad Enter are both 1Ch, keypad
// period and Delete both 53h. Code 0 stands for a key with no mapping, as for F13. The last row
// passes a value one past SDL's scan codes, which must also give 0 and not index beyond a table.
TEST(KeyMap, KeysMapToTheirSetOneScanCodes) {
    const ScanCase cases[] = {
        {SDL_SCANCODE_ESCAPE, {0x01, false}},
        {SDL_SCANCODE_1, {0x02, false}},
        {SDL_SCANCODE_0, {0x0B, false}},
        {SDL_SCANCODE_BACKSPACE, {0x0E, false}},
        {SDL_SCANCODE_TAB, {0x0F, false}},
        {SDL_SCANCODE_Q, {0x10, false}},
        {SDL_SCANCODE_P, {0x19, false}},
        {SDL_SCANCODE_RETURN, {0x1C, false}},
        {SDL_SCANCODE_A, {0x1E, false}},
        {SDL_SCANCODE_L, {0x26, false}},
        {SDL_SCANCODE_GRAVE, {0x29, false}},
        {SDL_SCANCODE_BACKSLASH, {0x2B, false}},
        {SDL_SCANCODE_Z, {0x2C, false}},
        {SDL_SCANCODE_M, {0x32, false}},
        {SDL_SCANCODE_SLASH, {0x35, false}},
        {SDL_SCANCODE_SPACE, {0x39, false}},
        {SDL_SCANCODE_F1, {0x3B, false}},
        {SDL_SCANCODE_F10, {0x44, false}},
        {SDL_SCANCODE_F11, {0x57, false}},
        {SDL_SCANCODE_F12, {0x58, false}},
        {SDL_SCANCODE_KP_7, {0x47, false}},
        {SDL_SCANCODE_KP_PERIOD, {0x53, false}},
        {SDL_SCANCODE_KP_ENTER, {0x1C, true}},
        {SDL_SCANCODE_KP_DIVIDE, {0x35, true}},
        {SDL_SCANCODE_UP, {0x48, true}},
        {SDL_SCANCODE_DELETE, {0x53, true}},
        {SDL_SCANCODE_RALT, {0x38, true}},
        {SDL_SCANCODE_LSHIFT, {0x2A, false}},
        {SDL_SCANCODE_NONUSBACKSLASH, {0x56, false}},
        {SDL_SCANCODE_F13, {0, false}},

        {SDL_Scancode(SDL_NUM_SCANCODES), {0, false}},
    };
    for (const ScanCase& c : cases) {
        Set1Scan s = set1_scan(c.scancode);
        EXPECT_EQ(s, c.expected) << "SDL scancode " << int(c.scancode) << " gave " << int(s.code)
                                 << (s.extended ? " (E0)" : "");
    }
}

// Every letter's place agrees with the US table the rest of the PC uses.
TEST(KeyMap, LetterPlacesAgreeWithTheUsKeyboard) {
    // SDL numbers the letters A to Z without gaps, so adding i walks through them.
    for (int i = 0; i < 26; ++i) {
        EXPECT_EQ(set1_scan(SDL_Scancode(SDL_SCANCODE_A + i)).code,
                  pc::scan_code_for_char(uint8_t('a' + i)))
            << char('a' + i);
    }
}

// An empty `expected` means that key-down gives no code.
struct KeyDownCase {
    const char* name;
    SDL_Scancode scancode;
    SDL_Keycode keycode;
    uint16_t mod;
    std::optional<uint16_t> expected;
};

// The function keys show how modifiers pick a range: F1 is 3Bh, with Shift 54h, with Ctrl 5Eh and
// with Alt 68h, so Alt+F10 is 68h + 9 = 71h. Ctrl with a letter keeps the scan code and reduces
// the character to its low five bits: U is 55h, which gives 15h and so 1615h. Alt leaves the
// character 0. Right Alt alone counts as Alt, but together with KMOD_MODE it is AltGr and gives
// nothing.
TEST(KeyMap, KeyDownGivesTheBiosKeyCode) {
    const KeyDownCase cases[] = {
        {"Esc", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, 0, 0x011B},
        {"Enter", SDL_SCANCODE_RETURN, SDLK_RETURN, 0, 0x1C0D},
        {"Ctrl+Enter", SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LCTRL, 0x1C0A},
        {"keypad Enter", SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, 0, 0x1C0D},
        {"Tab", SDL_SCANCODE_TAB, SDLK_TAB, 0, 0x0F09},
        {"Shift+Tab", SDL_SCANCODE_TAB, SDLK_TAB, KMOD_LSHIFT, 0x0F00},
        {"Backspace", SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, 0, 0x0E08},
        {"Up", SDL_SCANCODE_UP, SDLK_UP, 0, 0x4800},
        {"Down", SDL_SCANCODE_DOWN, SDLK_DOWN, 0, 0x5000},
        {"Left", SDL_SCANCODE_LEFT, SDLK_LEFT, 0, 0x4B00},
        {"Right", SDL_SCANCODE_RIGHT, SDLK_RIGHT, 0, 0x4D00},
        {"Home", SDL_SCANCODE_HOME, SDLK_HOME, 0, 0x4700},
        {"End", SDL_SCANCODE_END, SDLK_END, 0, 0x4F00},
        {"PgUp", SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, 0, 0x4900},
        {"PgDn", SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, 0, 0x5100},
        {"Ins", SDL_SCANCODE_INSERT, SDLK_INSERT, 0, 0x5200},
        {"Del", SDL_SCANCODE_DELETE, SDLK_DELETE, 0, 0x5300},
        {"Ctrl+Left", SDL_SCANCODE_LEFT, SDLK_LEFT, KMOD_RCTRL, 0x7300},
        {"Ctrl+PgUp", SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, KMOD_LCTRL, 0x8400},
        {"keypad 8, Num Lock off", SDL_SCANCODE_KP_8, SDLK_KP_8, 0, 0x4800},
        {"keypad 8, Num Lock on", SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NUM, std::nullopt},
        {"F1", SDL_SCANCODE_F1, SDLK_F1, 0, 0x3B00},
        {"F5", SDL_SCANCODE_F5, SDLK_F5, 0, 0x3F00},
        {"F10", SDL_SCANCODE_F10, SDLK_F10, 0, 0x4400},
        {"Shift+F1", SDL_SCANCODE_F1, SDLK_F1, KMOD_LSHIFT, 0x5400},
        {"Ctrl+F1", SDL_SCANCODE_F1, SDLK_F1, KMOD_LCTRL, 0x5E00},
        {"Alt+F1", SDL_SCANCODE_F1, SDLK_F1, KMOD_LALT, 0x6800},
        {"Alt+F10", SDL_SCANCODE_F10, SDLK_F10, KMOD_LALT, 0x7100},
        {"F11", SDL_SCANCODE_F11, SDLK_F11, 0, 0x8500},
        {"Ctrl+U", SDL_SCANCODE_U, SDLK_u, KMOD_LCTRL, 0x1615},
        {"Ctrl+A", SDL_SCANCODE_A, SDLK_a, KMOD_RCTRL, 0x1E01},
        {"Ctrl+Z", SDL_SCANCODE_Z, SDLK_z, KMOD_LCTRL, 0x2C1A},
        {"Ctrl+Shift+U", SDL_SCANCODE_U, SDLK_u, KMOD_LCTRL | KMOD_LSHIFT, 0x1615},
        {"Alt+X", SDL_SCANCODE_X, SDLK_x, KMOD_LALT, 0x2D00},
        {"Alt+A", SDL_SCANCODE_A, SDLK_a, KMOD_RALT, 0x1E00},
        {"Alt+1", SDL_SCANCODE_1, SDLK_1, KMOD_LALT, 0x7800},
        {"Alt+0", SDL_SCANCODE_0, SDLK_0, KMOD_LALT, 0x8100},
        {"Ctrl+[", SDL_SCANCODE_LEFTBRACKET, SDLK_LEFTBRACKET, KMOD_LCTRL, 0x1A1B},
        // The layout's letter counts: on AZERTY the key at Q's place types a.
        {"Ctrl+A on AZERTY", SDL_SCANCODE_Q, SDLK_a, KMOD_LCTRL, 0x1E01},
        // A layout without Latin letters falls back on the key's place.
        {"Ctrl+U on a Cyrillic layout", SDL_SCANCODE_U, SDL_Keycode(0x0433), KMOD_LCTRL, 0x1615},
        // AltGr types characters; they come as text.
        {"AltGr+Q", SDL_SCANCODE_Q, SDLK_q, KMOD_RALT | KMOD_MODE, std::nullopt},
        {"a", SDL_SCANCODE_A, SDLK_a, 0, std::nullopt},
        {"Shift+a", SDL_SCANCODE_A, SDLK_a, KMOD_LSHIFT, std::nullopt},
        {"Space", SDL_SCANCODE_SPACE, SDLK_SPACE, 0, std::nullopt},
        {"1", SDL_SCANCODE_1, SDLK_1, 0, std::nullopt},
        {"Shift alone", SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT, std::nullopt},
    };
    for (const KeyDownCase& c : cases) {
        auto got = pc_key_for_key_down(c.scancode, c.keycode, c.mod);
        // Presence is compared first and the values only when both exist, since reading an empty
        // optional is undefined. A row that fails does not stop the rows after it.
        EXPECT_EQ(got.has_value(), c.expected.has_value()) << c.name;
        if (got && c.expected) {
            // Compared as text so that a mismatch prints both codes in hex.
            EXPECT_EQ(hex(*got), hex(*c.expected)) << c.name;
        }
    }
}

// An empty `expected` means the text yields no key at all.
struct TextCase {
    const char* utf8;
    std::vector<uint16_t> expected;
};

// No key_down is sent here, so each ASCII character takes the scan code of its US key: "~" is 29h,
// the grave key, with 7Eh. Characters beyond ASCII have no such key and get scan code 0, so é is
// 0082h. Text that cannot be converted yields nothing, while good characters after a bad byte
// still come through.
TEST(KeyMap, TextBecomesCodePage437Keys) {
    KeyTranslator keys;
    const TextCase cases[] = {
        {"a", {0x1E61}},
        {"A", {0x1E41}},
        {" ", {0x3920}},
        {"1", {0x0231}},
        {"!", {0x0221}},
        {"~", {0x297E}},
        {"ab", {0x1E61, 0x3062}},
        {"\xC3\xA9", {0x0082}},     // é
        {"\xC3\xBC", {0x0081}},     // ü
        {"\xE2\x96\x88", {0x00DB}}, // full block
        {"\xC2\xA3", {0x009C}},     // pound sign
        {"\xE2\x82\xAC", {}},       // the euro sign is not in code page 437
        {"\xF0\x9F\x98\x80", {}},   // nor are emoji
        {"\xC3", {}},               // cut short
        {"\x80z", {0x2C7A}},        // a stray continuation byte is skipped
        {"\x7F", {}},               // control characters are keys, not text
        {"\t", {}},
    };
    for (const TextCase& c : cases) {
        // One translator serves all the rows, so nothing may carry over from one text to the next.
        std::vector<uint16_t> got = keys.text_input(c.utf8);
        std::string shown;
        for (uint16_t v : got)
            shown += hex(v) + " ";
        EXPECT_EQ(got, c.expected) << "text \"" << c.utf8 << "\" gave " << shown;
    }
}

// key_down leaves its scan code behind for the text that follows, and key_up ends that link. The
// character itself comes from the text alone.
TEST(KeyMap, TextTakesTheScanCodeOfTheKeyThatTypedIt) {
    KeyTranslator keys;
    // German layout: the key at Y's place types z.
    EXPECT_EQ(keys.key_down(SDL_SCANCODE_Y, SDLK_z, 0).kind, KeyEvent::Kind::None);
    // 15h is the place of Y and 7Ah is z. The US place of z would have given 2C7Ah.
    EXPECT_EQ(keys.text_input("z"), std::vector<uint16_t>{0x157A});
    keys.key_up();
    // Keypad 8 with Num Lock on: the keypad's own scan code, as on the PC.
    keys.key_down(SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NUM);
    // 48h is the keypad's 8 key. The 8 in the top row would have given 0938h.
    EXPECT_EQ(keys.text_input("8"), std::vector<uint16_t>{0x4838});
    keys.key_up();
    // Text with no key before it (an input method) uses the US key.
    EXPECT_EQ(keys.text_input("z"), std::vector<uint16_t>{0x2C7A});
}

// SDL may send text for a key whose code key_down has already returned. Passing it on would make
// one press count as two keys.
TEST(KeyMap, TextOfAKeyAlreadyGivenOnKeyDownIsDropped) {
    KeyTranslator keys;
    KeyEvent e = keys.key_down(SDL_SCANCODE_A, SDLK_a, KMOD_LALT);
    EXPECT_EQ(e.kind, KeyEvent::Kind::PcKey);
    EXPECT_EQ(hex(e.code), hex(0x1E00));
    EXPECT_TRUE(keys.text_input("a").empty()) << "Alt+A must not also type a";
    keys.key_up();
    // Once the key is up the drop no longer applies, and b comes through with its US scan code.
    EXPECT_EQ(keys.text_input("b"), std::vector<uint16_t>{0x3062});
}

// Esc also gives its code on key-down but has no text of its own, so text arriving while it is
// held belongs to something else and must not be swallowed.
TEST(KeyMap, TextAfterAKeyThatTypesNothingIsKept) {
    KeyTranslator keys;
    EXPECT_EQ(keys.key_down(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, 0).kind, KeyEvent::Kind::PcKey);
    // An input method's text while Esc is still held.
    EXPECT_EQ(keys.text_input("\xC3\xA9"), std::vector<uint16_t>{0x0082});
    // Only the one text event of a key given on key-down is dropped.
    keys.key_down(SDL_SCANCODE_Q, SDLK_q, KMOD_LCTRL);
    // The first q belongs to Ctrl+Q and is dropped. The second passes without a key_up in between
    // and still takes the held key's scan code, 10h.
    EXPECT_TRUE(keys.text_input("q").empty());
    EXPECT_EQ(keys.text_input("q"), std::vector<uint16_t>{0x1071});
}

// These keys steer the host window, so the translator has to pick them out before the BIOS
// mapping: pc_key_for_key_down gives 8500h for F11, yet here F11 is a screenshot. The modifier
// decides as well, since Enter with Alt toggles full screen but with Ctrl goes to the PC.
TEST(KeyMap, HostKeysAreNotPassedToThePc) {
    KeyTranslator keys;
    EXPECT_EQ(keys.key_down(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT).kind,
              KeyEvent::Kind::ToggleFullscreen);
    EXPECT_EQ(keys.key_down(SDL_SCANCODE_F12, SDLK_F12, 0).kind, KeyEvent::Kind::NextDisk);
    EXPECT_EQ(keys.key_down(SDL_SCANCODE_F12, SDLK_F12, KMOD_LSHIFT).kind, KeyEvent::Kind::Eject);
    EXPECT_EQ(keys.key_down(SDL_SCANCODE_F11, SDLK_F11, 0).kind, KeyEvent::Kind::Screenshot);
    EXPECT_EQ(keys.key_down(SDL_SCANCODE_F9, SDLK_F9, KMOD_RCTRL).kind, KeyEvent::Kind::Quit);
    // Ctrl+C stays a DOS key; F9 alone too.
    EXPECT_EQ(keys.key_down(SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL).kind, KeyEvent::Kind::PcKey);
    EXPECT_EQ(keys.key_down(SDL_SCANCODE_F9, SDLK_F9, 0).kind, KeyEvent::Kind::PcKey);
    EXPECT_EQ(keys.key_down(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LCTRL).kind,
              KeyEvent::Kind::PcKey);
}

} // namespace
} // namespace host
