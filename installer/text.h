#pragma once

// The pieces of an install script line: tokens, command words, the MESSAGE text, disk
// numbers and the names built from a tag's directory path. Pure functions over bytes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace installer {

// The nine command words, in the order of the command table.
enum class Command : uint8_t {
    Directory = 0,
    File = 1,
    Disk = 2,
    Message = 3,
    Pause = 4,
    Subdirectory = 5,
    Comment = 6,
    Chdir = 7,
    Title = 8,
};

// The first command whose word equals `word` without regard to the case of a to z.
std::optional<Command> find_command(std::string_view word);

// True when the two words are equal once the letters a to z are taken as upper case.
bool same_word(std::string_view a, std::string_view b);

// Tokens of one line, separated by runs of blanks, tabs and newlines.
class Tokens {
public:
    // The line ends at its first NUL byte, if it has one.
    explicit Tokens(std::string_view line);
    // The next token; nullopt when the line has no more.
    std::optional<std::string_view> next();
    // The rest of the line as MESSAGE takes it. Pre: next() has given the command word.
    // The single separator after the word ends it; tabs and newlines after that are
    // skipped, blanks are not; the text stops at the next tab or newline.
    std::string_view message_text() const;

private:
    std::string_view line_;
    std::size_t next_ = 0; // where the search for the next token starts
};

// The disk number of DISK: an optional sign, then decimal digits up to the first other
// character (none gives 0); only the low 16 bits are kept.
int16_t disk_number(std::string_view token);

// The name of the script file of a disk: "install.%03d".
std::string script_file_name(int16_t disk);

// A name below a directory: the directory path, a backslash unless the path ends with one
// or the name begins with one, and the name; never two backslashes where they meet.
std::string join_path(std::string_view directory, std::string_view name);

// The part of a name after its last backslash, or the whole name when it has none.
std::string_view source_name(std::string_view file_name);

} // namespace installer
