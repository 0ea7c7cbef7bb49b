/*
 * Breaks one install script line into the pieces the interpreter acts on. Tokens holds a view of
 * the line and a cursor: next() leaves the cursor just behind the token it returns, and
 * message_text() reads on from there without moving it. The other functions keep no state between
 * calls. Tokens are views into the caller's bytes, so those bytes must outlive them.
 */
#include "io/text.h"
#include "installer/text.h"

#include <array>
#include <cstdio>

namespace installer {

namespace {

// A word's position here is its Command value, so the order must match the enum.
constexpr std::array<std::string_view, 9> kCommandWords = {
    "DIRECTORY", "FILE", "DISK", "MESSAGE", "PAUSE", "SUBDIRECTORY", "#", "CHDIR", "TITLE",
};

bool is_separator(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}

} // namespace

bool same_word(std::string_view a, std::string_view b) {
    return io::ascii_equal_ignoring_case(a, b);
}

std::optional<Command> find_command(std::string_view word) {
    for (std::size_t i = 0; i < kCommandWords.size(); ++i)
        if (same_word(word, kCommandWords[i]))
            return Command(i);
    return std::nullopt;
}

Tokens::Tokens(std::string_view line) : line_(line.substr(0, line.find('\0'))) {}

std::optional<std::string_view> Tokens::next() {
    std::size_t start = next_;
    while (start < line_.size() && is_separator(line_[start]))
        ++start;
    if (start >= line_.size()) {
        next_ = line_.size();
        return std::nullopt;
    }
    std::size_t end = start;
    while (end < line_.size() && !is_separator(line_[end]))
        ++end;
    // Stops on the separator rather than past it, because message_text() skips exactly that one
    // character.
    next_ = end;
    return line_.substr(start, end - start);
}

std::string_view Tokens::message_text() const {
    std::size_t start = next_;
    if (start < line_.size())
        ++start; // the one separator that ended the command word
    // A blank ends this loop, so MESSAGE followed by two blanks and "Hi" gives " Hi", with the
    // second blank kept.
    while (start < line_.size() && (line_[start] == '\t' || line_[start] == '\n'))
        ++start;
    std::size_t end = start;
    while (end < line_.size() && line_[end] != '\t' && line_[end] != '\n')
        ++end;
    return line_.substr(start, end - start);
}

int16_t disk_number(std::string_view token) {
    std::size_t i = 0;
    bool negative = false;
    if (i < token.size() && (token[i] == '+' || token[i] == '-'))
        negative = token[i++] == '-';
    // Unsigned arithmetic wraps as the 16-bit original did; only the low bits matter.
    uint16_t value = 0;
    // 70000 comes out as 4464, which is 70000 - 65536.
    for (; i < token.size() && token[i] >= '0' && token[i] <= '9'; ++i)
        value = uint16_t(value * 10u + unsigned(token[i] - '0'));
    if (negative)
        value = uint16_t(0u - value);
    return int16_t(value);
}

std::string script_file_name(int16_t disk) {
    // The longest name, "install.-32768", takes 15 bytes with its NUL.
    std::array<char, 16> name{};
    std::snprintf(name.data(), name.size(), "install.%03d", int(disk));
    return name.data();
}

std::string join_path(std::string_view directory, std::string_view name) {
    std::string path(directory);
    bool ends_with_backslash = !directory.empty() && directory.back() == '\\';
    bool starts_with_backslash = !name.empty() && name.front() == '\\';
    // An empty directory gets the backslash too: "A.EXE" becomes "\A.EXE".
    if (!ends_with_backslash && !starts_with_backslash)
        path += '\\';
    // Both sides giving one would double it ("C:\" and "\A.EXE").
    if (ends_with_backslash && starts_with_backslash)
        name.remove_prefix(1);
    path += name;
    return path;
}

// A name that ends with a backslash gives an empty view.
std::string_view source_name(std::string_view file_name) {
    std::size_t last = file_name.rfind('\\');
    return last == std::string_view::npos ? file_name : file_name.substr(last + 1);
}

} // namespace installer
