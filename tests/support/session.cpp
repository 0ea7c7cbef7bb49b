/*
 * Runs a program on a script with no display and collects its exit status, its output and the
 * screens it dumped. Session::run gives each requested dump a file in the session's temporary
 * directory, runs the program through the shell, and reads the files back when it has ended;
 * parse_screen turns each dump into rows, attributes and cursor. The directory lives as long as
 * the Session, so its files have to be used before that goes.
 */
#include "session.h"

#include "io/text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace test {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, so a dump that was not written becomes a
// Screen without rows.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::u32string from_utf8(const std::string& s) {
    std::u32string out;
    for (size_t i = 0; i < s.size();) {
        unsigned char b = s[i];
        // The lead byte gives the length and the top bits, and each further byte adds six: E2 96
        // 88 goes 2h, 96h, 2588h.
        int len = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : 4;
        char32_t c = len == 1 ? b : len == 2 ? b & 0x1F : len == 3 ? b & 0x0F : b & 0x07;
        for (int k = 1; k < len && i + k < s.size(); ++k)
            c = (c << 6) | (s[i + k] & 0x3F);
        out.push_back(c);
        i += len;
    }
    return out;
}

std::string to_utf8(const std::u32string& s) {
    std::string out;
    for (char32_t c : s)
        io::append_utf8(out, c);
    return out;
}

std::string shell_quote(const std::string& s) {
    std::string out = "'";
    // Nothing can be escaped inside single quotes, so a quote closes the word, adds an escaped
    // quote and opens it again: it's becomes 'it'\''s'.
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string Screen::text(int row, int column, int count) const {
    return to_utf8(rows.at(row).substr(column, count));
}

Screen parse_screen(const std::string& text) {
    Screen s;
    s.raw = text;
    std::istringstream in(text);
    std::string line;
    std::getline(in, line);
    s.mode = line;
    for (int i = 0; i < 25 && std::getline(in, line); ++i)
        s.rows.push_back(from_utf8(line));
    // The attribute lines follow the 25 text rows directly, so the order of these reads is the
    // format.
    for (int i = 0; i < 25 && std::getline(in, line); ++i)
        s.attrs.push_back(line);
    if (std::getline(in, line)) {
        char shown[16] = {};
        std::sscanf(line.c_str(), "cursor %d %d %15s", &s.cursor_row, &s.cursor_column, shown);
        s.cursor_shown = std::string(shown) == "shown";
    }
    return s;
}

Session::Session() {
    // mkdtemp writes the final name over the X's, so this has to be an array of its own and not a
    // pointer to a literal.
    char templ[] = "/tmp/vorlinde-test-XXXXXX";
    dir_ = ::mkdtemp(templ);
}

Session::~Session() {
    // With an error code the removal does not throw on a file system error, which in a destructor
    // would end the test program.
    std::error_code ec;
    fs::remove_all(dir_, ec);
}

SessionResult Session::run(const std::string& binary, const std::vector<std::string>& args,
                           const std::string& script) {
    // Give each "screen @" line a numbered file.
    std::string expanded;
    std::istringstream in(script);
    std::string line;
    int screens = 0;
    while (std::getline(in, line)) {
        if (line == "screen @")
            line = "screen " + (dir_ / ("screen" + std::to_string(screens++) + ".txt")).string();
        expanded += line + "\n";
    }
    fs::path script_path = dir_ / "session.script";
    // The unnamed stream closes at the end of this statement, so the script is complete before the
    // program starts.
    std::ofstream(script_path) << expanded;

    std::string command;
    if (!host_directory.empty())
        command = "cd " + shell_quote(host_directory.string()) + " && ";
    command +=
        shell_quote(binary) + " --display=none --script " + shell_quote(script_path.string());
    for (const std::string& a : args)
        command += " " + shell_quote(a);
    command += " >" + shell_quote((dir_ / "out.txt").string()) + " 2>" +
               shell_quote((dir_ / "err.txt").string()) + " </dev/null";
    int raw = std::system(command.c_str());

    SessionResult r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = read_file(dir_ / "out.txt");
    r.err = read_file(dir_ / "err.txt");
    for (int i = 0; i < screens; ++i) {
        fs::path p = dir_ / ("screen" + std::to_string(i) + ".txt");
        std::string text = read_file(p);
        r.raw_screens.push_back(text);
        r.screens.push_back(parse_screen(text));
        // The numbering starts at 0 in each run, so a dump left here could be taken for one of the
        // next run's.
        fs::remove(p);
    }
    return r;
}

} // namespace test
