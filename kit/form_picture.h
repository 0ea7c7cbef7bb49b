#pragma once

#include <cstdint>
#include <string_view>

namespace kit {

// The picture characters of an entry field: one per position, saying what a typed
// character may be there.
namespace picture {
constexpr char kAlphanumeric = 'X'; // letter, digit or blank
constexpr char kAnyText = '*';      // any printable character
constexpr char kFileSpec = 'W';     // a DOS pattern: wildcards and dot, no blank or separator
constexpr char kFilePath = 'F';     // a DOS path: dot, backslash, colon; no wildcard or blank
constexpr char kDigit = '#';        // 0-9
constexpr char kDigitOrBlank = '%'; // 0-9 or blank
} // namespace picture

// What "F" refuses; "W" refuses the same less its first two, the wildcards.
inline constexpr std::string_view kPathExclusions = "*? ;,=+<>|/[]\"";

// A character a key can enter into a field at all: 20h and above, but not 7Fh.
constexpr bool is_printable(uint8_t ch) {
    return ch >= 0x20 && ch != 0x7F;
}
// The letters of code page 437's national-language range (80h-A5h).
constexpr bool is_national_letter(uint8_t ch) {
    return ch >= 0x80 && ch <= 0xA5;
}
constexpr bool is_letter(uint8_t ch) {
    return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || is_national_letter(ch);
}
// Upper case with the national letters that code page 437 has in both cases.
uint8_t to_upper(uint8_t ch);

// True when the picture character `pic` lets `ch` stand at its position. A character that
// is not a picture character takes any printable one.
bool picture_accepts(char pic, uint8_t ch);

} // namespace kit
