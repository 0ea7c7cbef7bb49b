/*
 * Checks the help compiler and the dumper that reverses it, first by calling them and then by
 * running the command-line tool. Source text goes through compile_help to file bytes, which the
 * tests inspect directly, read with the kit's own classes, or hand to dump_help to get source text
 * back. Both functions report through a list of problems, and the round trips look at that list
 * before they rely on the result. The command tests follow the same path through a shell, with
 * exit status and both output streams captured in the session's directory.
 */
#include "tools/help/helpc.h"

#include "kit/help_file.h"
#include "kit/help_format.h"
#include "session.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using tools::help::compile_help;
using tools::help::dump_help;

// The help example in source form: category 12 of two pages, the second referring to 11.
constexpr const char* kExample = "@category 12 Main menu\n"
                                 "The main menu.\n"
                                 "@page\n"
                                 "Pictures are described under ^Pictures^.\n"
                                 "\n"
                                 "@category 11 Pictures\n"
                                 "Picture keys.\n";

// The index begins after the first line and holds 32 bytes per category in source order, closed by
// a terminator record. Its offsets count from the start of the file, so they can go straight to
// substr and to the kit's reader.
TEST(HelpCompiler, WritesTheFileLayoutTheKitReads) {
    auto result = compile_help(kExample);
    ASSERT_TRUE(result.problems.empty()) << result.problems.front().message;
    const std::string& b = result.bytes;
    ASSERT_EQ(b.substr(0, 2), "*I");
    const size_t index = b.find('\n') + 1;
    auto record = [&](size_t n) {
        // The bytes are fetched with at(), so a file too short for the wanted record throws and
        // fails the test instead of being read past its end.
        kit::help_format::RawRecord raw;
        for (size_t i = 0; i < raw.size(); ++i)
            raw[i] = uint8_t(b.at(index + 32 * n + i));
        return kit::help_format::decode_record(raw);
    };
    EXPECT_EQ(record(0).number, 12);
    EXPECT_EQ(record(0).name_text(), "Main menu");
    EXPECT_EQ(record(1).number, 11);
    EXPECT_EQ(record(1).name_text(), "Pictures");
    EXPECT_TRUE(record(2).is_terminator());
    EXPECT_EQ(uint8_t(b[index + 1]), 0x00) << "little-endian number";
    EXPECT_EQ(uint8_t(b[index]), 12);
    // These 36 characters are 15 for the first line, 3 for the page mark and 18 of the next line.
    // The comparison stops before the cross-reference and so does not fix how that is stored.
    EXPECT_EQ(b.substr(record(0).offset, 36), "The main menu.\n*P\nPictures are descr");
    EXPECT_EQ(b.substr(record(1).offset), "Picture keys.\n*E\n");

    // The kit's reader follows the example's cross-reference to the text of category 11.
    kit::MemoryHelpSource source(b);
    kit::HelpFile file(source);
    ASSERT_TRUE(file.read_header());
    auto main_menu = file.find(int16_t(12));
    ASSERT_TRUE(main_menu);
    // Pages count from 0 within a category, so 1 asks for the page behind the *P mark.
    const auto second = file.find_page(main_menu->offset, 1);
    EXPECT_EQ(second.number, 1);
    const kit::HelpPageText page = file.read_page(second.start);
    ASSERT_EQ(page.rows.size(), 1u);
    EXPECT_FALSE(page.has_next);
    // The name was compiled as "Pictures"; finding it in capitals shows that lookup by name
    // ignores case.
    auto pictures = file.find("PICTURES");
    ASSERT_TRUE(pictures);
    EXPECT_EQ(file.read_page(pictures->offset).rows, std::vector<std::string>{"Picture keys."});
}

// The source gathers spellings that are easy to lose: characters outside ASCII, escaped leading
// signs, a doubled caret, a tab inside a line, an empty page, a negative number, a category
// without text and a reference whose case differs from the name. The dump must repeat each exactly
// as written.
TEST(HelpCompiler, ASourceComesBackFromItsFile) {
    const std::string source =
        "@category 12 Main menu\n"
        "  Box drawing \xE2\x94\x8C\xE2\x94\x80\xE2\x94\x90 and caf\xC3\xA9\n"
        "\\@ a line that starts with an at sign, ^^ one caret\n"
        "\\# and one with a hash; tab\there\n"
        "@page\n"
        "See ^Pictures^ and ^Empty^.\n"
        "@page\n"
        "\n"
        "@category -7 Pictures\n"
        "Back to the ^main MENU^.\n"
        "\n"
        "@category 300 Empty\n";
    auto compiled = compile_help(source);
    ASSERT_TRUE(compiled.problems.empty()) << compiled.problems.front().message;
    auto dumped = dump_help(compiled.bytes);
    ASSERT_TRUE(dumped.problems.empty()) << dumped.problems.front().message;
    EXPECT_EQ(dumped.source, source);
    EXPECT_EQ(compile_help(dumped.source).bytes, compiled.bytes);
}

// Here only the bytes of the second compilation are compared, not the dumped text, so the source
// may be spelled in ways the dumper does not reproduce.
TEST(HelpCompiler, TheViewersHelpTextCompilesAndComesBackTheSame) {
    std::ifstream in(VORLINDE_HELP_SOURCE, std::ios::binary);
    const std::string source((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
    ASSERT_FALSE(source.empty());
    auto compiled = compile_help(source);
    ASSERT_TRUE(compiled.problems.empty())
        << compiled.problems.front().line << ": " << compiled.problems.front().message;
    auto dumped = dump_help(compiled.bytes);
    ASSERT_TRUE(dumped.problems.empty());
    EXPECT_EQ(compile_help(dumped.source).bytes, compiled.bytes);
    for (int category : {12, 11, 9})
        EXPECT_NE(dumped.source.find("@category " + std::to_string(category) + " "),
                  std::string::npos)
            << category;
}

TEST(HelpCompiler, RefusesWhatTheFormatCannotHoldNamingTheLine) {
    std::string rows24 = "@category 1 A\n";
    for (int i = 0; i < 24; ++i)
        rows24 += "row\n";
    std::string refs33 = "@category 1 A\n";
    for (int i = 0; i < 11; ++i)
        refs33 += "^A^ ^A^ ^A^\n";
    // Each source has exactly one fault. The widths follow from the text: 75 characters and a tab
    // reach column 80, and one more makes 81. In the case for "bytes" the row shows 74 + 1 + 1 + 1
    // + 1 = 78 columns, which fit, so only its stored length can be refused.
    struct Case {
        std::string source;
        int line;
        std::string message;
    } cases[] = {
        {"@category 1 A\nok\n" + std::string(79, 'x') + "\n", 3, "79 columns wide"},
        {"@category 1 A\n" + std::string(75, 'x') + "\tx\n", 2, "81 columns wide"},
        {"@category 1 A\n" + std::string(74, 'x') + " ^A^ ^^\n", 2, "bytes"},
        {rows24, 25, "at most 23"},
        {refs33, 12, "more than 32 cross-references"},
        {"@category 1 ABCDEFGHIJKLMNOPQRSTUVWXYZ\n", 1, "26 characters"},
        {"@category 1 A\nsee ^A here\n", 2, "caret is not closed"},
        {"@category 1 A\nsee ^Nothing^\n", 2, "^Nothing^ names no category"},
        {"@category 1 A\n@category 2 B\n@category 1 C\n", 3, "number 1 is used on line 1"},
        {"@category 1 Alpha\n@category 2 ALPHA\n", 2, "used on line 1"},
        {"@category 0 A\n", 1, "0 means none"},
        {"@category 40000 A\n", 1, "outside"},
        {"@category A\n", 1, "needs a number and a name"},
        {"@category 1\n", 1, "has no name"},
        {"text first\n@category 1 A\n", 1, "before the first @category"},
        {"@category 1 A\n*P is a mark\n", 2, "*P or *E"},
        {"@category 1 A\nan emoji \xF0\x9F\x98\x80\n", 2, "U+1F600 is not in code page 437"},
        {"@category 1 A\nbell \x07\n", 2, "control characters"},
        {"@category 1 A\n\xFF\xFE\n", 2, "not UTF-8"},
        {"@category 1 A\n@pages\n", 2, "unknown line @pages"},
    };
    // One problem per source means that a fault must not set off follow-up messages, and a refused
    // source must leave no bytes behind.
    for (const Case& c : cases) {
        auto result = compile_help(c.source);
        ASSERT_EQ(result.problems.size(), 1u) << c.source;
        EXPECT_EQ(result.problems[0].line, c.line) << c.source;
        EXPECT_NE(result.problems[0].message.find(c.message), std::string::npos)
            << c.source << "\n"
            << result.problems[0].message;
        EXPECT_TRUE(result.bytes.empty());
    }
    EXPECT_TRUE(compile_help("@category 1 A\n" + std::string(78, 'x') + "\n").problems.empty())
        << "78 columns fit";
}

TEST(HelpCompiler, DumpRefusesWhatIsNoHelpFile) {
    EXPECT_FALSE(dump_help("").problems.empty());
    EXPECT_FALSE(dump_help("*X\n").problems.empty());
    std::string bell = compile_help("@category 1 A\nx\n").bytes;
    // Overwrites the only text character with a control code that the compiler itself refuses,
    // which gives a file with a sound index and a bad text byte. The dumper names the byte in
    // hexadecimal.
    bell[bell.find("x\n")] = '\x07';
    auto dumped = dump_help(bell);
    ASSERT_EQ(dumped.problems.size(), 1u);
    EXPECT_NE(dumped.problems[0].message.find("07h"), std::string::npos);
}

// The command line: status, messages on standard error, no file written on a refusal.
class HelpCompilerCommandTest : public ::testing::Test {
protected:
    struct Run {
        int status;
        std::string out, err;
    };
    // The arguments are pasted into a shell command as they are, so callers must quote paths
    // themselves. Both output files are overwritten by the next call, which is why their contents
    // are returned as strings. A status of -1 means that the tool did not exit normally.
    Run run(const std::string& args) {
        const fs::path out = session.dir() / "out.txt", err = session.dir() / "err.txt";
        const std::string command = test::shell_quote(VORLINDE_HELPC) + " " + args + " >" +
                                    test::shell_quote(out) + " 2>" + test::shell_quote(err);
        const int raw = std::system(command.c_str());
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, test::read_file(out), test::read_file(err)};
    }
    fs::path put(const std::string& name, const std::string& bytes) {
        const fs::path p = session.dir() / name;
        // The unnamed stream is destroyed at the end of this statement, so the bytes are flushed
        // and the file closed before a command reads it.
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    test::Session session;
};

TEST_F(HelpCompilerCommandTest, CompilesDumpsAndRefuses) {
    const fs::path source = put("help.txt", kExample);
    const fs::path hlp = session.dir() / "VRLNDPC.HLP";
    auto r = run(test::shell_quote(source) + " " + test::shell_quote(hlp));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(test::read_file(hlp), compile_help(kExample).bytes);

    r = run("--dump " + test::shell_quote(hlp));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, kExample);

    const fs::path bad = put("bad.txt", "@category 1 A\nsee ^B^\n");
    const fs::path not_written = session.dir() / "NEW.HLP";
    r = run(test::shell_quote(bad) + " " + test::shell_quote(not_written));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(bad.string() + ":2: the cross-reference ^B^ names no category"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(fs::exists(not_written));

    r = run("--dump " + test::shell_quote(source));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("not a help file"), std::string::npos) << r.err;

    r = run("--help");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("Usage: vorlinde-helpc"), std::string::npos);
    EXPECT_EQ(run("-h").out, r.out);

    r = run("only-one-argument");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Usage"), std::string::npos);
    r = run(test::shell_quote(session.dir() / "missing.txt") + " x.hlp");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("missing.txt"), std::string::npos);
}

} // namespace
