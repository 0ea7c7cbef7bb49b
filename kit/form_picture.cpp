#include "kit/form_picture.h"

#include <array>
#include <utility>

namespace kit {

namespace {

// Lower-case letters of code page 437 and their capitals.
constexpr std::array<std::pair<uint8_t, uint8_t>, 8> kNationalCases{{
    {0x81, 0x9A}, // u diaeresis
    {0x82, 0x90}, // e acute
    {0x84, 0x8E}, // a diaeresis
    {0x86, 0x8F}, // a ring
    {0x87, 0x80}, // c cedilla
    {0x91, 0x92}, // ae
    {0x94, 0x99}, // o diaeresis
    {0xA4, 0xA5}, // n tilde
}};

bool excluded(std::string_view set, uint8_t ch) {
    return set.find(char(ch)) != std::string_view::npos;
}

bool is_digit(uint8_t ch) {
    return ch >= '0' && ch <= '9';
}

} // namespace

uint8_t to_upper(uint8_t ch) {
    if (ch >= 'a' && ch <= 'z')
        return uint8_t(ch - 'a' + 'A');
    for (auto [lower, upper] : kNationalCases)
        if (ch == lower)
            return upper;
    return ch;
}

bool picture_accepts(char pic, uint8_t ch) {
    if (!is_printable(ch))
        return false;
    switch (pic) {
    case picture::kAlphanumeric: return is_letter(ch) || is_digit(ch) || ch == ' ';
    case picture::kAnyText: return ch <= 0x7E || is_national_letter(ch);
    case picture::kFileSpec: return !excluded(kPathExclusions.substr(2), ch);
    case picture::kFilePath: return !excluded(kPathExclusions, ch);
    case picture::kDigit: return is_digit(ch);
    case picture::kDigitOrBlank: return is_digit(ch) || ch == ' ';
    default: return true;
    }
}

} // namespace kit
