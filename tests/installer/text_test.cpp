/*
 * Checks the helpers that take a script line apart and turn its words into commands, disk numbers,
 * script file names and paths. Nearly all tests run a table of inputs and expected results, and
 * print the input when a case fails. Tokens keeps its position in the line between calls, so the
 * order of calls on it matters; the other helpers are called with plain values.
 */
#include "installer/text.h"

#include <gtest/gtest.h>

#include <vector>

namespace installer {
namespace {

// Calls next() until it yields nothing and copies each token into a string of its own.
std::vector<std::string> all_tokens(std::string_view line) {
    Tokens tokens(line);
    std::vector<std::string> out;
    while (auto t = tokens.next())
        out.emplace_back(*t);
    return out;
}

TEST(Tokens, SplitAtRunsOfBlanksTabsAndNewlines) {
    struct Case {
        std::string line;
        std::vector<std::string> tokens;
    };
    // The NUL case needs its explicit length of 8: built from the bare literal, the string would
    // stop at the NUL and the 2 behind it would never reach Tokens.
    const std::vector<Case> cases = {
        {"FILE MAIN A.EXE\n", {"FILE", "MAIN", "A.EXE"}},
        {"  \t FILE\t\tMAIN   A.EXE", {"FILE", "MAIN", "A.EXE"}},
        {"#text here\n", {"#text", "here"}},
        {" \t \n", {}},
        {"", {}},
        {"A\rB C\n", {"A\rB", "C"}},
        {std::string("DISK\0 2\n", 8), {"DISK"}}, // the line ends at a NUL
    };
    for (const auto& c : cases)
        EXPECT_EQ(all_tokens(c.line), c.tokens) << "line: \"" << c.line << "\"";
}

TEST(Tokens, MessageTextKeepsBlanksAndStopsAtTab) {
    struct Case {
        std::string line;
        std::string text;
    };
    // After the command one blank is dropped and a second belongs to the text, while leading tabs
    // all go. A tab further on ends the text, and trailing blanks stay.
    const std::vector<Case> cases = {
        {"MESSAGE\n", ""},
        {"MESSAGE", ""},
        {"MESSAGE 100% done\n", "100% done"},
        {"MESSAGE  two blanks\n", " two blanks"},
        {"MESSAGE\t\tafter tabs\n", "after tabs"},
        {"MESSAGE \t\tblank then tabs\n", "blank then tabs"},
        {"MESSAGE cut\there\n", "cut"},
        {"  message indented text  \n", "indented text  "},
        {"MESSAGE \n", ""},
    };
    for (const auto& c : cases) {
        Tokens tokens(c.line);
        // The command word has to be taken first, as message_text() gives what follows it.
        ASSERT_TRUE(tokens.next()) << c.line;
        EXPECT_EQ(tokens.message_text(), c.text) << "line: \"" << c.line << "\"";
    }
}

TEST(Commands, MatchInAnyCaseOnlyWholeWords) {
    struct Case {
        std::string word;
        std::optional<Command> command;
    };
    // A lone # is a command but #any is not, and neither a shortened nor a lengthened word
    // matches.
    const std::vector<Case> cases = {
        {"DIRECTORY", Command::Directory},
        {"Directory", Command::Directory},
        {"file", Command::File},
        {"DiSk", Command::Disk},
        {"message", Command::Message},
        {"pause", Command::Pause},
        {"subdirectory", Command::Subdirectory},
        {"#", Command::Comment},
        {"chdir", Command::Chdir},
        {"Title", Command::Title},
        {"#any", std::nullopt},
        {"DIR", std::nullopt},
        {"FILES", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(find_command(c.word), c.command) << "word: \"" << c.word << "\"";
}

TEST(DiskNumber, ReadsLeadingDecimalDigitsLow16Bits) {
    struct Case {
        std::string token;
        int16_t number;
        std::string file;
    };
    // Reading stops at the first character that is no digit, so 3x gives 3 and x gives 0. 65538 is
    // 65536 + 2, which leaves 2 in the low 16 bits. The extension is padded with zeros to three
    // characters, sign included: -1 becomes -01, while 1000 keeps its four digits.
    const std::vector<Case> cases = {
        {"2", 2, "install.002"},        {"12", 12, "install.012"},   {"x", 0, "install.000"},
        {"3x", 3, "install.003"},       {"+7", 7, "install.007"},    {"-1", -1, "install.-01"},
        {"1000", 1000, "install.1000"}, {"65538", 2, "install.002"}, {"", 0, "install.000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(disk_number(c.token), c.number) << "token: \"" << c.token << "\"";
        EXPECT_EQ(script_file_name(disk_number(c.token)), c.file) << "token: \"" << c.token << "\"";
    }
}

TEST(Paths, OneBackslashBetweenDirectoryAndName) {
    struct Case {
        std::string directory, name, joined;
    };
    const std::vector<Case> cases = {
        {"C:\\PROG", "A.EXE", "C:\\PROG\\A.EXE"},
        {"C:\\PROG", "\\A.EXE", "C:\\PROG\\A.EXE"},
        {"C:\\", "A.EXE", "C:\\A.EXE"},
        {"C:\\", "\\A.EXE", "C:\\A.EXE"},
        {"C:\\PROG", "PICS\\A.IFF", "C:\\PROG\\PICS\\A.IFF"},
        {"C:", "A.EXE", "C:\\A.EXE"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(join_path(c.directory, c.name), c.joined) << c.directory << " + " << c.name;
}

TEST(Paths, SourceIsTheNameAfterTheLastBackslash) {
    EXPECT_EQ(source_name("PICS\\A.IFF"), "A.IFF");
    EXPECT_EQ(source_name("\\A.EXE"), "A.EXE");
    EXPECT_EQ(source_name("A\\B\\C.TXT"), "C.TXT");
    EXPECT_EQ(source_name("PLAIN.TXT"), "PLAIN.TXT");
    EXPECT_EQ(source_name("PICS\\"), "");
}

} // namespace
} // namespace installer
