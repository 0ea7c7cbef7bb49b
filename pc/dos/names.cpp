/*
 * Host names and typed names are split at a dot, checked against one character set and brought to
 * a form that can be compared. Lookups run through parse_pattern for the wildcard side and
 * fcb_form for the name side, and fcb_match compares the two byte by byte. Names that fail
 * is_valid_short_name go through alias_parts and numbered_alias, which make_alias repeats until a
 * number is free. Nothing here keeps state, so uniqueness rests entirely on the caller's `taken`
 * test.
 */
#include "pc/dos/names.h"
#include "io/text.h"

#include <cstring>

namespace pc::dos {

namespace {

constexpr std::size_t kBaseLength = 8;
constexpr std::size_t kExtLength = 3;

bool is_wildcard(char c) {
    return c == '*' || c == '?';
}

// Splits a component at its only dot. False when it has more than one.
bool split_name(std::string_view component, std::string_view& base, std::string_view& ext) {
    const auto dot = component.find('.');
    if (dot == std::string_view::npos) {
        base = component;
        ext = {};
        return true;
    }
    // On this refusal the outputs are left untouched, so a caller that ignores the result sees
    // whatever the views held before.
    if (component.find('.', dot + 1) != std::string_view::npos)
        return false;
    base = component.substr(0, dot);
    ext = component.substr(dot + 1);
    return true;
}

// Cleans one part of a host name for an alias: blanks and dots dropped, each refused
// character (a whole UTF-8 sequence counting as one) turned into '_', letters upper-cased.
std::string alias_part(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const auto byte = static_cast<unsigned char>(c);
        if (c == ' ' || c == '.')
            continue;
        if (byte >= 0x80) {
            // A lead byte stands for its whole sequence; continuation bytes are dropped.
            if ((byte & 0xC0) != 0x80)
                out += '_';
            continue;
        }
        out += is_name_char(c) ? io::ascii_upper(c) : '_';
    }
    return out;
}

} // namespace

bool is_name_char(char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
        return true;
    // strchr also finds the terminating zero of its string, so a zero byte has to be excluded
    // separately.
    return std::strchr("!#$%&'()-@^_`{}~", c) != nullptr && c != '\0';
}

std::optional<std::string> normalise_name(std::string_view component) {
    std::string_view base, ext;
    if (!split_name(component, base, ext) || base.empty())
        return std::nullopt;
    // The whole component is checked before it is cut, so "ABCDEFGH+" is refused although the '+'
    // would not survive the cut.
    for (char c : component) {
        if (c != '.' && !is_name_char(c))
            return std::nullopt;
    }
    return io::ascii_upper(truncated_name(component));
}

std::string truncated_name(std::string_view component) {
    std::string_view base, ext;
    split_name(component, base, ext);
    std::string out(base.substr(0, kBaseLength));
    // An empty extension adds no dot, which is how "FOO." becomes "FOO".
    if (!ext.empty()) {
        out += '.';
        out += ext.substr(0, kExtLength);
    }
    return out;
}

bool is_valid_short_name(std::string_view host_name) {
    std::string_view base, ext;
    if (!split_name(host_name, base, ext))
        return false;
    if (base.empty() || base.size() > kBaseLength || ext.size() > kExtLength)
        return false;
    // The base is known to be non-empty here, so back() has a character to read. "FOO." is refused
    // because normalise_name never yields a trailing dot.
    if (host_name.back() == '.')
        return false;
    for (char c : host_name) {
        if (c != '.' && !is_name_char(c))
            return false;
    }
    return true;
}

std::optional<FcbName> parse_pattern(std::string_view pattern) {
    std::string_view base, ext;
    if (!split_name(pattern, base, ext))
        return std::nullopt;
    FcbName out;
    out.fill(' ');
    auto fill = [&](std::string_view part, std::size_t first, std::size_t length) {
        for (std::size_t i = 0; i < part.size() && i < length; ++i) {
            const char c = part[i];
            if (c == '*') {
                for (std::size_t j = i; j < length; ++j)
                    out[first + j] = '?';
                return true;
            }
            if (!is_wildcard(c) && !is_name_char(c))
                return false;
            out[first + i] = io::ascii_upper(c);
        }
        // Characters past the cut are still checked, as DOS refuses them all the same.
        for (std::size_t i = length; i < part.size(); ++i) {
            if (!is_wildcard(part[i]) && !is_name_char(part[i]))
                return false;
        }
        return true;
    };
    if (!fill(base, 0, kBaseLength) || !fill(ext, kBaseLength, kExtLength))
        return std::nullopt;
    return out;
}

FcbName fcb_form(std::string_view dos_name) {
    FcbName out;
    out.fill(' ');
    // These two must be handled before the split, which would take "." as an empty base and refuse
    // ".." for its second dot.
    if (dos_name == "." || dos_name == "..") {
        for (std::size_t i = 0; i < dos_name.size(); ++i)
            out[i] = '.';
        return out;
    }
    std::string_view base, ext;
    split_name(dos_name, base, ext);
    for (std::size_t i = 0; i < base.size() && i < kBaseLength; ++i)
        out[i] = io::ascii_upper(base[i]);
    for (std::size_t i = 0; i < ext.size() && i < kExtLength; ++i)
        out[kBaseLength + i] = io::ascii_upper(ext[i]);
    return out;
}

// The comparison is case-sensitive and relies on both forms having been upper-cased. "A?" matches
// "A" and "AB" but not "ABC", since the pattern's third byte is a blank.
bool fcb_match(const FcbName& pattern, const FcbName& name) {
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '?' && pattern[i] != name[i])
            return false;
    }
    return true;
}

AliasParts alias_parts(std::string_view host_name) {
    std::string_view base = host_name, ext;
    const auto dot = host_name.rfind('.');
    // A leading dot (".profile") starts no extension.
    if (dot != std::string_view::npos && dot > 0) {
        base = host_name.substr(0, dot);
        ext = host_name.substr(dot + 1);
    }
    // The extension is cleaned first and cut afterwards, so dropped blanks don't use up its three
    // places. The stem stays at full length because its cut depends on the number.
    AliasParts parts{alias_part(base), alias_part(ext).substr(0, kExtLength)};
    // A name made only of blanks and dots would otherwise leave nothing in front of the "~".
    if (parts.stem.empty())
        parts.stem = "_";
    if (!parts.suffix.empty())
        parts.suffix = "." + parts.suffix;
    return parts;
}

std::string numbered_alias(const AliasParts& parts, unsigned number) {
    const std::string tail = "~" + std::to_string(number);
    // The stem gives way to the number so that both fit in 8 characters: LONGNAME gives
    // "LONGNA~1", then "LONGN~10".
    return parts.stem.substr(0, kBaseLength - tail.size()) + tail + parts.suffix;
}

std::string make_alias(std::string_view host_name,
                       const std::function<bool(const std::string&)>& taken) {
    const AliasParts parts = alias_parts(host_name);
    // The loop ends only when `taken` returns false for some alias.
    for (unsigned number = 1;; ++number) {
        std::string alias = numbered_alias(parts, number);
        if (!taken(alias))
            return alias;
    }
}

bool is_nul_device(std::string_view dos_name) {
    const auto dot = dos_name.find('.');
    // Without a dot, find gives npos and substr takes the whole name.
    return io::ascii_upper(dos_name.substr(0, dot)) == "NUL";
}

} // namespace pc::dos
