#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace test {

// One text screen as a `screen` line writes it.
struct Screen {
    std::string raw;
    std::string mode;
    std::vector<std::u32string> rows; // 25 rows of 80 characters
    std::vector<std::string> attrs;   // 25 rows of 80 attributes, two hex digits each
    int cursor_row = -1;
    int cursor_column = -1;
    bool cursor_shown = false;

    char32_t ch(int row, int column) const { return rows.at(row).at(column); }
    unsigned attr(int row, int column) const {
        return std::stoul(attrs.at(row).substr(column * 2, 2), nullptr, 16);
    }
    // The characters of a row from `column`, `count` of them, as UTF-8.
    std::string text(int row, int column, int count) const;
};

// UTF-8 to code points and back, for the characters of a dump.
std::u32string from_utf8(const std::string& s);
std::string to_utf8(const std::u32string& s);
// The word in single quotes for /bin/sh.
std::string shell_quote(const std::string& s);
std::string read_file(const std::filesystem::path& path);

struct SessionResult {
    int status = -1;
    std::string out; // the program's standard output
    std::string err;
    std::vector<Screen> screens; // in the order of the script's screen lines
    std::vector<std::string> raw_screens;
};

// Runs a program under --display=none with `script`; each "screen" line in the script
// written as "screen @" gets a file of its own.
class Session {
public:
    Session();
    ~Session();
    std::filesystem::path dir() const { return dir_; }
    SessionResult run(const std::string& binary, const std::vector<std::string>& args,
                      const std::string& script);
    // The host directory the program starts in; empty: the test's own.
    std::filesystem::path host_directory;

private:
    std::filesystem::path dir_;
};

Screen parse_screen(const std::string& text);

} // namespace test
