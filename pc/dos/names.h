#pragma once

// DOS file names: the 8.3 form, the 11-byte directory form that wildcards match against,
// and the short aliases given to host names that are not valid DOS names.

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace pc::dos {

// A name as a DOS directory entry holds it: 8 name bytes and 3 extension bytes, blank
// padded. In a pattern, '?' matches any byte, a blank included.
using FcbName = std::array<char, 11>;

// True for the bytes DOS accepts in a file name: letters, digits and ! # $ % & ' ( ) - @ ^ _
// ` { } ~. Bytes from 80h up are refused: host names are UTF-8, DOS names code page 437.
bool is_name_char(char c);

// One path component as DOS reads it: letters upper-cased, the name cut to 8 and the
// extension to 3 characters, a trailing dot dropped ("FOO." is "FOO"). Nullopt for an
// empty name, an empty base ("." and ".." are not names), a second dot, or any other
// character DOS refuses (wildcards included).
std::optional<std::string> normalise_name(std::string_view component);

// The same as normalise_name but keeping the case of the letters: the name a new host
// file or directory gets. Pre: normalise_name(component) has a value.
std::string truncated_name(std::string_view component);

// True when the host name is already a DOS name: 1 to 8 characters, optionally a dot and
// 1 to 3 more, all of them name characters in either case.
bool is_valid_short_name(std::string_view host_name);

// A wildcard pattern ("*.*", "*.SEQ", "A?.IFF") in directory form: '*' fills the rest of
// its part with '?'; a pattern without a dot has a blank extension, so "*" matches only
// names without one. Nullopt when the pattern holds a character DOS refuses.
std::optional<FcbName> parse_pattern(std::string_view pattern);

// The directory form of a DOS name (as normalise_name gives it) or of "." and "..".
FcbName fcb_form(std::string_view dos_name);

// True when each byte of the name matches the pattern's byte or the pattern has '?' there.
bool fcb_match(const FcbName& pattern, const FcbName& name);

// A short alias for a host name that is not a DOS name, as "LONGNA~1.IFF": the first
// characters of the name without blanks and dots (other refused characters become '_'),
// "~" and the lowest number that `taken` refuses, and the first three characters of the
// last extension.
std::string make_alias(std::string_view host_name,
                       const std::function<bool(const std::string&)>& taken);

// The pieces of an alias: the cleaned name and ".EXT" (or ""), and the alias they give
// with a number. make_alias tries numbers from 1; a listing that hands out many aliases
// keeps the next number per pair of pieces instead.
struct AliasParts {
    std::string stem;
    std::string suffix;
};
AliasParts alias_parts(std::string_view host_name);
std::string numbered_alias(const AliasParts& parts, unsigned number);

// True for the name of the null device, "NUL" with or without an extension.
bool is_nul_device(std::string_view dos_name);

} // namespace pc::dos
