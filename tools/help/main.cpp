// vorlinde-helpc: the viewer's help source to its help file, and a help file back to source.

#include "tools/help/helpc.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace {

constexpr const char* kUsage = R"(Usage: vorlinde-helpc SOURCE OUTPUT.HLP
       vorlinde-helpc --dump FILE.HLP
Compiles a help source into the help file the viewer reads (VRLNDPC.HLP), or with --dump
prints a help file back as source on standard output.

The source is UTF-8 text whose characters are all in code page 437:
  # text              a comment
  @category N NAME    starts category N (-32768 to 32767, not 0), named NAME (at most 25
                      characters); its text follows
  @page               starts the category's next page
  \TEXT               a text line that begins with @, # or \ (the backslash goes)
  TEXT                a text line: ^Name^ is a cross-reference to the category Name,
                      ^^ is one caret
Blank lines at the end of a page are dropped. A page holds 23 lines of 78 columns and up
to 32 cross-references; every cross-reference must name a category (case of a-z aside).

  -h, --help  show this help

Exit status: 0 on success, 1 on any error (the messages, each naming its source line,
go to standard error; no output file is written then).
)";

// Returns the exit status, so that main can report and leave in one statement.
int fail(const std::string& message) {
    std::fprintf(stderr, "vorlinde-helpc: %s\n", message.c_str());
    return 1;
}

// Reads in binary mode and through streambuf iterators, so line ends and blanks arrive unchanged.
// An empty file is a success with an empty string; only nullopt means failure, with error filled
// in.
std::optional<std::string> read_all(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": " + std::strerror(errno);
        return std::nullopt;
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        error = path + ": cannot be read";
        return std::nullopt;
    }
    return bytes;
}

// Writes beside the target and renames, so a failed write leaves no half file.
bool write_all(const std::string& path, const std::string& bytes, std::string& error) {
    // The temporary file lies in the target's own directory, which keeps the rename within one
    // directory. A file already there under that name is overwritten.
    const std::string temporary = path + ".tmp";
    {
        // The inner block closes the stream before the rename below. The flush is part of the test
        // so that a write error held back by buffering shows up while the old target is still
        // untouched.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out || !out.write(bytes.data(), std::streamsize(bytes.size())) || !out.flush()) {
            error = temporary + ": " + std::strerror(errno);
            std::remove(temporary.c_str());
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temporary, path, ec);
    if (ec) {
        error = path + ": " + ec.message();
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    std::string error;
    // This has to come before the operand test further down, which refuses a first argument that
    // begins with a dash.
    if (argc == 3 && std::strcmp(argv[1], "--dump") == 0) {
        auto bytes = read_all(argv[2], error);
        if (!bytes)
            return fail(error);
        auto dumped = tools::help::dump_help(*bytes);
        // The source gathered before a problem is thrown away, so standard output gets either the
        // whole dump or nothing.
        if (!dumped.problems.empty())
            return fail(std::string(argv[2]) + ": " + dumped.problems.front().message);
        std::fwrite(dumped.source.data(), 1, dumped.source.size(), stdout);
        return std::fflush(stdout) == 0 ? 0 : fail("standard output: cannot be written");
    }
    // A leading dash is refused in either place, so that a mistyped option is not taken for a file
    // name.
    if (argc != 3 || argv[1][0] == '-' || argv[2][0] == '-') {
        std::fputs(kUsage, stderr);
        return 1;
    }
    auto source = read_all(argv[1], error);
    if (!source)
        return fail(error);
    auto compiled = tools::help::compile_help(*source);
    // All problems are printed, not just the first, and the return comes before write_all(), so an
    // earlier output file stays as it was.
    if (!compiled.problems.empty()) {
        for (const auto& p : compiled.problems)
            std::fprintf(stderr, "vorlinde-helpc: %s:%d: %s\n", argv[1], p.line, p.message.c_str());
        return 1;
    }
    if (!write_all(argv[2], compiled.bytes, error))
        return fail(error);
    return 0;
}
