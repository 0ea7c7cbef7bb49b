// The interpreter and the install screen on a real PC, DOS and kit, run in-process.

#include "tests/installer/harness.h"

#include "installer/screen.h"
#include "pc/heap.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <signal.h>
#include <sys/resource.h>

namespace installer::testing {
namespace {

namespace fs = std::filesystem;

// The upper left corner of a double frame in code page 437, as the in-process screens hold raw
// character codes.
constexpr uint8_t kDoubleTopLeft = 0xC9;

// Disk A's files (name -> contents) and the answers to the key waits.
struct Case {
    // The cases fill this struct by position, so the order of the fields matters to each of them.
    std::string name;
    // Names are host paths below the disk's directory and may have a directory part, as PICS/A.IFF
    // does.
    std::map<std::string, std::string> disk_a;
    std::vector<Answer> answers;
    int status = 0;
    std::string stdout_text;
    // Checks on what the run left; `c` is the host directory of drive C:.
    std::function<void(const Outcome&, const fs::path& c)> check;
};

// Becomes the trace of a failing case, so that its script can be read beside the failed check.
std::string describe(const Case& c) {
    std::string text = "case " + c.name + "\n";
    for (const auto& [name, bytes] : c.disk_a)
        text += "--- " + name + " ---\n" + bytes + "\n";
    return text;
}

// The brackets make empty lines and blanks at the end visible in a failure message.
std::string lines(const std::vector<std::string>& v) {
    std::string out;
    for (const auto& s : v)
        out += "  [" + s + "]\n";
    return out;
}

// The window's lines at the last key wait, without the empty ones at the end.
std::vector<std::string> last_window(const Outcome& o) {
    // A run without a key wait has no recorded window; an empty list then makes the comparison
    // fail instead of reading back() of nothing.
    if (o.waits.empty())
        return {};
    auto w = o.waits.back().window_lines();
    // Blank lines are dropped from the end alone, so the empty line of a bare MESSAGE above the
    // prompt is still compared.
    while (!w.empty() && w.back().empty())
        w.pop_back();
    return w;
}

bool install_screen_left(const Outcome& o) {
    // The cast matters where char is signed: C9h would then be negative and never equal the
    // constant. The corner in attribute 1Fh belongs to the backdrop, so it tells the install
    // screen from the prompt.
    return uint8_t(o.after.rows[0][0]) == kDoubleTopLeft && o.after.attrs[0][0] == 0x1F;
}

bool screen_given_back(const Outcome& o) {
    // `before` was taken with the prompt written and the cursor behind it, so all of that has to
    // come back, and the cursor has to be visible again.
    return o.after.rows == o.before.rows && o.after.attrs == o.before.attrs &&
           o.after.cursor_row == o.before.cursor_row &&
           o.after.cursor_column == o.before.cursor_column && !o.after.cursor_hidden;
}

std::string nine_comments() {
    std::string s;
    for (int i = 0; i < 9; ++i)
        s += "# line " + std::to_string(i + 1) + "\n";
    return s;
}

// "MESSAGE " and these 246 characters make 254, the longest piece of a line that the installer
// reads at once; whatever follows counts as a new line.
const std::string kLong246(246, 'x');

// Each entry gives name, files of disk A, answers, exit status, standard output and an optional
// check. A case with too few answers ends with status 103, so the answers also state how many
// waits are allowed.
std::vector<Case> cases() {
    using V = std::vector<std::string>;
    return {
        {"empty script",
         {{"install.001", ""}},
         {},
         0,
         "",
         [](const Outcome& o, const fs::path& c) {
             // With nothing to do the program still puts up its screen and takes it down again,
             // without waiting for a key.
             EXPECT_TRUE(screen_given_back(o));
             EXPECT_TRUE(o.waits.empty());
             EXPECT_EQ(tree(c), V{});
         }},
        {"lower-case commands and tags",
         {{"install.001",
           "directory MAIN C:\\PROG\nfile main a.exe\nDirectory other c:\\other\npause\n"},
          {"A.EXE", "program"}},
         {enter()},
         0,
         "",
         [](const Outcome& o, const fs::path& c) {
             // Commands, tags and source names match in either case, but the window and the
             // created names keep the script's spelling: A.EXE arrives as a.exe.
             EXPECT_EQ(last_window(o), (V{"MAIN -> C:\\PROG", "Copying a.exe to C:\\PROG",
                                          "other -> c:\\other", "Press any key to continue."}));
             EXPECT_EQ(tree(c), (V{"PROG/", "PROG/a.exe", "other/"}));
             EXPECT_EQ(read_file(c / "PROG/a.exe"), "program");
         }},
        {"# text is a comment, #text is not",
         {{"install.001", "# a comment\n#text\n"}},
         {},
         1,
         "Unrecognised command on line 2 of script file.\n",
         [](const Outcome& o, const fs::path&) { EXPECT_TRUE(install_screen_left(o)); }},
        {"indented lines are carried out",
         {{"install.001", "   MESSAGE blanks\n\t\tMESSAGE tabs\n \t PAUSE\n"}},
         {enter()},
         0,
         "",
         [](const Outcome& o, const fs::path&) {
             // Blanks and tabs before the command are skipped in any mixture and do not show up in
             // the message.
             EXPECT_EQ(last_window(o), (V{"blanks", "tabs", "Press any key to continue."}));
         }},
        {"an empty line is counted",
         {{"install.001", "MESSAGE one\n\nBOGUS\n"}},
         {},
         1,
         "Unrecognised command on line 3 of script file.\n",
         nullptr},
        {"a line of blanks and tabs is counted and skipped",
         {{"install.001", "MESSAGE one\n \t \nBOGUS\n"}},
         {},
         1,
         "Unrecognised command on line 3 of script file.\n",
         nullptr},
        {"line numbers go on across DISK",
         {{"install.001", nine_comments() + "DISK 2\n# never read\n"}, {"install.002", "BOGUS\n"}},
         {enter()},
         1,
         "Unrecognised command on line 11 of script file.\n",
         nullptr},
        {"DISK 12 opens install.012",
         {{"install.001", "DISK 12\n"}, {"install.012", "MESSAGE twelve\nPAUSE\n"}},
         {enter(), enter()},
         0,
         "",
         [](const Outcome& o, const fs::path&) {
             // The number is padded to three digits for the file name, while the prompt shows it
             // plain.
             EXPECT_EQ(last_window(o),
                       (V{"Please insert disk 12", "twelve", "Press any key to continue."}));
         }},
        {"DISK x opens install.000",
         {{"install.001", "DISK x\n"}, {"install.000", "MESSAGE zero\nPAUSE\n"}},
         {enter(), enter()},
         0,
         "",
         [](const Outcome& o, const fs::path&) {
             // A word that is not a number counts as 0, which leads to install.000 and not to an
             // error.
             EXPECT_EQ(last_window(o),
                       (V{"Please insert disk 0", "zero", "Press any key to continue."}));
         }},
        {"Esc at DISK does not stop the script",
         {{"install.001", "DISK 2\n"}, {"install.002", "MESSAGE goes on\nPAUSE\n"}},
         {esc(), enter()},
         0,
         "",
         [](const Outcome& o, const fs::path&) {
             // Esc is a key like others at the DISK prompt; it has its stopping effect at PAUSE.
             EXPECT_EQ(last_window(o),
                       (V{"Please insert disk 2", "goes on", "Press any key to continue."}));
         }},
        {"Esc at PAUSE stops the script",
         {{"install.001", "PAUSE\nDIRECTORY LATE C:\\LATE\nBOGUS\n"}},
         {esc()},
         0,
         "",
         [](const Outcome& o, const fs::path& c) {
             // The single wait, the missing LATE directory and the status 0 together show that
             // nothing after the PAUSE was carried out.
             EXPECT_EQ(o.waits.size(), 1u);
             EXPECT_EQ(tree(c), V{});
             EXPECT_TRUE(screen_given_back(o));
         }},
        {"two DIRECTORY lines with one tag: the first is used",
         {{"install.001", "DIRECTORY MAIN C:\\ONE\nDIRECTORY main C:\\TWO\nFILE MAIN A.EXE\n"
                          "SUBDIRECTORY Main SUB\nCHDIR MAIN\n"},
          {"A.EXE", "a"}},
         {},
         0,
         "",
         [](const Outcome& o, const fs::path& c) {
             // Both lines create their directory, but FILE, SUBDIRECTORY and CHDIR find the first
             // entry with that tag, whatever its case. Nothing may therefore arrive in TWO.
             EXPECT_EQ(tree(c), (V{"ONE/", "ONE/A.EXE", "ONE/SUB/", "TWO/"}));
             EXPECT_EQ(o.current_directory, "C:\\ONE");
         }},
        {"C:\\ as a directory path",
         {{"install.001", "DIRECTORY ROOT C:\\\nFILE ROOT A.EXE\nFILE ROOT \\B.EXE\n"
                          "SUBDIRECTORY ROOT SUB\nPAUSE\n"},
          {"A.EXE", "a"},
          {"B.EXE", "b"}},
         {enter()},
         0,
         "",
         [](const Outcome& o, const fs::path& c) {
             // A path that already ends in a backslash must not get a second one when a name is
             // joined to it, and a backslash in front of the name is dropped. The root exists from
             // the start, which the window reports without stopping the script.
             EXPECT_EQ(last_window(o),
                       (V{"ROOT -> C:\\", "Directory C:\\ already exists.", "Copying A.EXE to C:\\",
                          "Copying \\B.EXE to C:\\", "Press any key to continue."}));
             EXPECT_EQ(tree(c), (V{"A.EXE", "B.EXE", "SUB/"}));
         }},
        {"FILE MAIN \\A.EXE and FILE MAIN PICS\\A.IFF",
         {{"install.001", "DIRECTORY MAIN C:\\PROG\nSUBDIRECTORY MAIN PICS\nFILE MAIN \\A.EXE\n"
                          "FILE MAIN PICS\\A.IFF\nPAUSE\n"},
          {"A.EXE", "exe"},
          {"A.IFF", "picture from the current directory"},
          {"PICS/A.IFF", "not this one"}},
         {enter()},
         0,
         "",
         [](const Outcome& o, const fs::path& c) {
             // The line in the window repeats the name as the script has it; the backslash and the
             // directory are dealt with later, when source and destination are formed.
             EXPECT_EQ(last_window(o),
                       (V{"MAIN -> C:\\PROG", "Copying \\A.EXE to C:\\PROG",
                          "Copying PICS\\A.IFF to C:\\PROG", "Press any key to continue."}));
             EXPECT_EQ(tree(c), (V{"PROG/", "PROG/A.EXE", "PROG/PICS/", "PROG/PICS/A.IFF"}));
             // The disk holds two files named A.IFF, and the content shows which was copied: the
             // one in the current directory, not the one in PICS.
             EXPECT_EQ(read_file(c / "PROG/PICS/A.IFF"), "picture from the current directory");
         }},
        {"a missing source is reported by its name and the script goes on",
         {{"install.001",
           "DIRECTORY MAIN C:\\PROG\nFILE MAIN PICS\\NONE.IFF\nMESSAGE next\nPAUSE\n"}},
         {enter()},
         0,
         "",
         [](const Outcome& o, const fs::path& c) {
             // The error names NONE.IFF without PICS, since the source is looked for under its
             // last part. The message after it shows that the script was not stopped.
             EXPECT_EQ(last_window(o),
                       (V{"MAIN -> C:\\PROG", "Copying PICS\\NONE.IFF to C:\\PROG",
                          "Error opening file NONE.IFF.", "next", "Press any key to continue."}));
             EXPECT_EQ(tree(c), V{"PROG/"});
         }},
        {"a destination that cannot be created is reported and the script goes on",
         {{"install.001",
           "DIRECTORY MAIN C:\\PROG\nFILE MAIN NOSUCH\\A.EXE\nMESSAGE next\nPAUSE\n"},
          {"A.EXE", "a"}},
         {enter()},
         0,
         "",
         [](const Outcome& o, const fs::path& c) {
             // Here the error names the full destination path, because the directory NOSUCH is
             // missing there and FILE does not create directories.
             EXPECT_EQ(last_window(o), (V{"MAIN -> C:\\PROG", "Copying NOSUCH\\A.EXE to C:\\PROG",
                                          "Error creating file C:\\PROG\\NOSUCH\\A.EXE.", "next",
                                          "Press any key to continue."}));
             EXPECT_EQ(tree(c), V{"PROG/"});
         }},
        {"MESSAGE texts",
         {{"install.001", "MESSAGE\nMESSAGE 100% done\nMESSAGE\t\tafter tabs\nMESSAGE cut\there\n"
                          "MESSAGE  one blank kept\nPAUSE\n"}},
         {enter()},
         0,
         "",
         [](const Outcome& o, const fs::path&) {
             // One blank after the command is taken as the separator and a second one belongs to
             // the text. Tabs before the text are skipped and a later tab ends it. The per cent
             // sign must come out unchanged, so the text may not be used as a format string.
             EXPECT_EQ(last_window(o), (V{"", "100% done", "after tabs", "cut", " one blank kept",
                                          "Press any key to continue."}));
         }},
        {"TITLE with a word and TITLE alone",
         {{"install.001", "TITLE Setup program\nPAUSE\nTITLE\nPAUSE\n"}},
         {enter(), enter()},
         0,
         "",
         [](const Outcome& o, const fs::path&) {
             // Both waits are indexed below, so a missing one has to stop the check here.
             ASSERT_EQ(o.waits.size(), 2u);
             const Screen& titled = o.waits[0];
             // 71 columns wide, 7 characters: centred from column 5 + 32.
             EXPECT_EQ(titled.rows[10].substr(37, 7), " Setup ");
             for (int col = 37; col < 44; ++col)
                 EXPECT_EQ(titled.attrs[10][size_t(col)], 0x3F) << "column " << col;
             // Column 36, just left of the title, must still be the plain horizontal line, which
             // pins down where the title starts.
             EXPECT_EQ(titled.rows[10].substr(36, 1), "\xC4");
             // TITLE without a word removes the old title and closes the border over its full 69
             // columns.
             EXPECT_EQ(o.waits[1].window_top(), std::string(69, '\xC4'));
         }},
        {"CHDIR to D:\\PROG selects drive D",
         {{"install.001", "DIRECTORY P D:\\PROG\nCHDIR P\n"}},
         {},
         0,
         "",
         [](const Outcome& o, const fs::path&) { EXPECT_EQ(o.current_directory, "D:\\PROG"); }},
        {"a 300-character line is two lines",
         {{"install.001", "MESSAGE " + kLong246 + "MESSAGE rest of it\nPAUSE\n"}},
         {enter()},
         0,
         "",
         [](const Outcome& o, const fs::path&) {
             // The window wraps at 69 columns: 246 = 3 * 69 + 39, hence three full lines and one
             // of 39. What follows character 254 of the script line is then carried out as a
             // command of its own.
             EXPECT_EQ(last_window(o),
                       (V{std::string(69, 'x'), std::string(69, 'x'), std::string(69, 'x'),
                          std::string(39, 'x'), "rest of it", "Press any key to continue."}));
         }},
        {"the rest of a 300-character line must be a command",
         {{"install.001", "MESSAGE " + kLong246 + std::string(46, 'y') + "\n"}},
         {},
         1,
         "Unrecognised command on line 2 of script file.\n",
         nullptr},
        {"no install.001",
         {{"README", "x"}},
         {},
         1,
         "Could not open install script.\n",
         [](const Outcome& o, const fs::path&) { EXPECT_TRUE(install_screen_left(o)); }},
        {"DISK names a missing script",
         {{"install.001", "DISK 5\n"}},
         {enter()},
         1,
         "Could not open install script.\n",
         nullptr},
        {"unknown tag",
         {{"install.001", "DIRECTORY MAIN C:\\PROG\nFILE PROG A.EXE\n"}},
         {},
         1,
         "Unknown tag name on line 2\n",
         nullptr},
    };
}

TEST(InstallScript, EdgeCases) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(describe(c));
        // New directories for each case keep files of one run from being seen by the next. Drive
        // D: is there in every case, though few scripts use it.
        TempDir a, cdrive, d;
        for (const auto& [name, bytes] : c.disk_a)
            write_file(a.path() / name, bytes);
        Machine setup;
        setup.a_disks = {a.path()};
        setup.c_drive = cdrive.path();
        setup.d_drive = {d.path()};
        setup.answers = c.answers;
        Outcome o = run_installer(setup);
        // The window is printed with the status because an unexpected error is often explained
        // there.
        EXPECT_EQ(o.status, c.status) << "stdout: " << o.stdout_text << "window:\n"
                                      << lines(last_window(o));
        EXPECT_EQ(o.stdout_text, c.stdout_text);
        // Cases that are settled by status and output alone have no check, and calling an empty
        // std::function would throw.
        if (c.check)
            c.check(o, cdrive.path());
    }
}

TEST(InstallScript, MissingArgumentsAndLimitsAreFatal) {
    // The tag has 21 letters, the path 3 + 125 = 128 characters. The scripts using them stay well
    // below 254 characters a line, so it is the limit that fails and not the splitting of long
    // lines.
    const std::string tag21(21, 'T'), path128 = "C:\\" + std::string(125, 'P');
    std::string eleven;
    for (int i = 0; i < 11; ++i)
        eleven += "DIRECTORY T" + std::to_string(i) + " C:\\D" + std::to_string(i) + "\n";
    const std::string long_dir = "DIRECTORY L C:\\" + std::string(120, 'L') + "\n";
    struct Limit {
        // The number in the expected output also proves that the lines before it were accepted.
        std::string script, stdout_text;
    };
    const std::vector<Limit> limits = {
        {"DIRECTORY\n", "Missing argument on line 1 of script file.\n"},
        {"DIRECTORY MAIN\n", "Missing argument on line 1 of script file.\n"},
        {"DIRECTORY M C:\\P\nFILE M\n", "Missing argument on line 2 of script file.\n"},
        {"FILE\n", "Missing argument on line 1 of script file.\n"},
        {"DIRECTORY M C:\\P\nSUBDIRECTORY M\t\n", "Missing argument on line 2 of script file.\n"},
        {"DISK\n", "Missing argument on line 1 of script file.\n"},
        {"CHDIR \n", "Missing argument on line 1 of script file.\n"},
        {"DIRECTORY " + tag21 + " C:\\P\n", "Script limit exceeded on line 1 of script file.\n"},
        {"DIRECTORY " + std::string(20, 'T') + " " + path128 + "\n",
         "Script limit exceeded on line 1 of script file.\n"},
        {eleven, "Script limit exceeded on line 11 of script file.\n"},
        {long_dir + "SUBDIRECTORY L " + std::string(140, 'S') + "\n",
         "Script limit exceeded on line 2 of script file.\n"},
        {long_dir + "FILE L " + std::string(140, 'F') + "\n",
         "Script limit exceeded on line 2 of script file.\n"},
    };
    for (const Limit& l : limits) {
        SCOPED_TRACE("install.001:\n" + l.script);
        TempDir a, c;
        write_file(a.path() / "install.001", l.script);
        // No answers are given, so a script that got past its error to a key wait would end with
        // 103 instead of 1.
        Machine setup;
        setup.a_disks = {a.path()};
        setup.c_drive = c.path();
        Outcome o = run_installer(setup);
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(o.stdout_text, l.stdout_text);
        // A fatal error does not take the install screen down, unlike the normal end.
        EXPECT_TRUE(install_screen_left(o));
    }
}

TEST(InstallScript, NoMemoryForTheCopyBuffersIsFatal) {
    TempDir a, c;
    write_file(a.path() / "install.001", "DIRECTORY M C:\\P\nFILE M A.EXE\n");
    write_file(a.path() / "A.EXE", "a");
    Machine setup;
    setup.a_disks = {a.path()};
    setup.c_drive = c.path();
    // 24576 bytes are less than the one buffer of 32767, so the first FILE command must fail.
    setup.heap_left_bytes = 24 * 1024; // room for the kit's windows, not for a 32767-byte buffer
    Outcome o = run_installer(setup);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.stdout_text, "Out of memory.\n");
    // The directory was made before the copy asked for memory and stays; no empty or partial A.EXE
    // may be beside it.
    EXPECT_EQ(tree(c.path()), std::vector<std::string>{"P/"});
}

// A copy that cannot be made whole leaves what was there and says why; a copy that can
// replaces the old file and leaves nothing else behind.
TEST(InstallCopy, FailuresLeaveTheOldFileAndSayWhy) {
    // An empty `big`, `out_file` or `critical` switches off the matching setup and checks, and
    // `limit` without a value leaves the host's limit as it is.
    struct CopyCase {
        std::string name;
        std::string script;           // PAUSE is added, so the window is seen at a key wait
        std::string big;              // A:BIG.BIN, when not empty
        std::optional<rlim_t> limit;  // the host's largest file, for a disk that fills up
        std::string expected_line;    // the window's last line before the PAUSE prompt
        std::string out_file;         // C:\OUT's file, "old" before the run
        std::string expected_content; // its contents afterwards
        // The critical-error window's message when a device error asks first ("F" answers
        // it, then Enter the PAUSE prompt).
        std::string critical = "";
    };
    // Well above the limit of 65536 used below, so writing starts normally and fails part of the
    // way through.
    const std::string big(200000, 'b');
    const std::vector<CopyCase> copy_cases = {
        {"replaced when whole", "DIRECTORY OUT C:\\OUT\nFILE OUT BIG.BIN\n", big, std::nullopt,
         "Copying BIG.BIN to C:\\OUT", "BIG.BIN", big},
        {"disk fills up", "DIRECTORY OUT C:\\OUT\nFILE OUT BIG.BIN\n", big, 65536,
         "Error creating file C:\\OUT\\BIG.BIN: disk full.", "BIG.BIN", "old"},
        // /proc/self/mem of the test itself fails every read at offset 0 with EIO.
        {"source cannot be read",
         "DIRECTORY P D:\\\nDIRECTORY OUT C:\\OUT\nCHDIR P\nFILE OUT MEM\n", "", std::nullopt,
         "Error reading file MEM: read fault.", "MEM", "old", "Cannot read from drive D:"},
        {"onto itself", "DIRECTORY R A:\\\nFILE R BIG.BIN\n", "small", std::nullopt,
         "Not copied: A:\\BIG.BIN is the file itself.", "", ""},
    };
    for (const CopyCase& c : copy_cases) {
        SCOPED_TRACE(c.name + "\n" + c.script);
        TempDir a, cdrive;
        write_file(a.path() / "install.001", c.script + "PAUSE\n");
        if (!c.big.empty())
            write_file(a.path() / "BIG.BIN", c.big);
        // The old file is what a failed copy must leave alone; writing it also creates C:\OUT
        // before the installer runs.
        if (!c.out_file.empty())
            write_file(cdrive.path() / "OUT" / c.out_file, "old");
        Machine setup;
        setup.a_disks = {a.path()};
        setup.c_drive = cdrive.path();
        // Gives the unreadable source: CHDIR P makes D: the current drive, and FILE then takes MEM
        // from there, which is /proc/self/mem.
        setup.d_drive = {"/proc/self"};
        setup.answers = {enter()};
        // The device error asks before the PAUSE is reached, so its answer has to come first in
        // the list.
        if (!c.critical.empty())
            setup.answers.insert(setup.answers.begin(), Answer{0x2166, false}); // F
        struct rlimit before {};
        ::getrlimit(RLIMIT_FSIZE, &before);
        // Beyond the file size limit the host sends SIGXFSZ, which ends the process by default.
        // Ignored, it lets the write fail with an error that the installer can report.
        if (c.limit) {
            ::signal(SIGXFSZ, SIG_IGN);
            struct rlimit small = before;
            // Lowering just the soft limit allows it to be raised again afterwards without special
            // rights.
            small.rlim_cur = *c.limit;
            ::setrlimit(RLIMIT_FSIZE, &small);
        }
        // The limit holds for the whole test process, so it is put back right after the run,
        // before a failing assertion can leave the test.
        Outcome o = run_installer(setup);
        ::setrlimit(RLIMIT_FSIZE, &before);
        ::signal(SIGXFSZ, SIG_DFL);
        // A failed copy is not fatal: these cases end with 0 and differ only in the window and in
        // the files.
        EXPECT_EQ(o.status, 0) << o.stdout_text;
        if (!c.critical.empty()) {
            ASSERT_FALSE(o.waits.empty());
            bool asked = false;
            // The text is searched for in all rows, so this test does not depend on where the
            // window is placed.
            for (const std::string& row : o.waits.front().rows)
                asked = asked || row.find(c.critical) != std::string::npos;
            EXPECT_TRUE(asked) << "the critical-error window at the first key wait";
        }
        auto window = last_window(o);
        // Guards the index below: with fewer than two lines size() - 2 would wrap round.
        ASSERT_GE(window.size(), 2u) << lines(window);
        // The last line is the PAUSE prompt, so the one before it is the result of the copy.
        EXPECT_EQ(window[window.size() - 2], c.expected_line) << lines(window);
        if (!c.out_file.empty()) {
            EXPECT_EQ(read_file(cdrive.path() / "OUT" / c.out_file), c.expected_content);
            // The exact list also rules out a temporary file left beside the target.
            EXPECT_EQ(tree(cdrive.path()), (std::vector<std::string>{"OUT/", "OUT/" + c.out_file}));
        } else {
            // When the file was to be copied onto itself, opening it for writing would have
            // emptied it; the source must still have its bytes.
            EXPECT_EQ(read_file(a.path() / "BIG.BIN"), c.big);
        }
    }
}

// The disk taken out at the DISK prompt and a key pressed: the read of the next script
// finds the drive empty and the kit's window asks. Retry after the disk key goes on to the
// end as the worked example does; Abort ends the program with its own status.
TEST(InstallScript, EmptyDriveAtTheDiskPromptAsksAbortRetryFail) {
    // BIOS key codes, the scan code in the high byte and the character in the low one: 13h with
    // "r" and 1Eh with "a".
    const uint16_t kR = 0x1372, kA = 0x1E61;
    struct Case {
        std::string name;
        // Each answer is key, next disk, eject. {0x1C0D, false, true} takes the disk out and
        // presses Enter; {kR, true, false} puts the next one in and then presses R.
        std::vector<Answer> answers;
        int status;
    };
    const Case cases[] = {
        {"retry with the disk in", {{0x1C0D, false, true}, {kR, true, false}, enter()}, 0},
        {"abort", {{0x1C0D, false, true}, {kA, false, false}}, 4},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TempDir disk1, disk2, c;
        write_file(disk1.path() / "install.001",
                   "TITLE Install\nDIRECTORY MAIN C:\\PROG\nFILE MAIN PROG.EXE\nDISK 2\n");
        write_file(disk1.path() / "PROG.EXE", "MZ program");
        write_file(disk2.path() / "install.002",
                   "FILE MAIN PROG.HLP\nMESSAGE Installation complete.\nPAUSE\n");
        write_file(disk2.path() / "PROG.HLP", "help text");
        Machine setup;
        // The second disk is reached through next_disk, so in the abort case it never gets into
        // the drive.
        setup.a_disks = {disk1.path(), disk2.path()};
        setup.c_drive = c.path();
        setup.answers = k.answers;
        Outcome o = run_installer(setup);
        EXPECT_EQ(o.status, k.status) << o.stdout_text;
        // waits[0] is the DISK prompt and waits[1] the error window, both read below.
        ASSERT_GE(o.waits.size(), 2u);
        // The window over the install screen, which shows again after the answer.
        const Screen& asked = o.waits[1];
        EXPECT_NE(asked.rows[11].find("Drive A: is not ready."), std::string::npos)
            << asked.rows[11];
        EXPECT_NE(asked.rows[13].find("Abort, Retry, Fail?"), std::string::npos) << asked.rows[13];
        // Columns 6 to 25 of the message window's top border are unchanged, so the error window
        // lies over the install screen and does not replace it.
        EXPECT_EQ(asked.rows[10].substr(6, 20), o.waits[0].rows[10].substr(6, 20));
        using V = std::vector<std::string>;
        if (k.status == 0) {
            // The waits are the DISK prompt, the error window and the PAUSE.
            ASSERT_EQ(o.waits.size(), 3u);
            // "Please insert disk 2" stands there once: Retry repeats the failed read, not the
            // DISK command. No remains of the error window may be left in the lines either.
            EXPECT_EQ(o.waits[2].window_lines(),
                      (V{"MAIN -> C:\\PROG", "Copying PROG.EXE to C:\\PROG", "Please insert disk 2",
                         "Copying PROG.HLP to C:\\PROG", "Installation complete.",
                         "Press any key to continue.", "", "", ""}));
            EXPECT_EQ(tree(c.path()), (V{"PROG/", "PROG/PROG.EXE", "PROG/PROG.HLP"}));
        } else {
            // Abort ends the program at once, so no third wait follows, but the file copied from
            // the first disk stays.
            EXPECT_EQ(o.waits.size(), 2u);
            EXPECT_EQ(tree(c.path()), (V{"PROG/", "PROG/PROG.EXE"}));
        }
    }
}

// Abort in the middle of a copy: the program ends with its status and the half-written
// file is not left behind, nor the old one touched.
TEST(InstallCopy, AbortDuringACopyLeavesNoPartialFile) {
    TempDir a, cdrive;
    // PROG.EXE has to be copied before CHDIR P, while drive A: is still current. It shows that
    // files finished before the abort are kept.
    write_file(
        a.path() / "install.001",
        "DIRECTORY P D:\\\nDIRECTORY OUT C:\\OUT\nFILE OUT PROG.EXE\nCHDIR P\nFILE OUT MEM\n");
    write_file(a.path() / "PROG.EXE", "MZ program");
    write_file(cdrive.path() / "OUT" / "MEM", "old");
    Machine setup;
    setup.a_disks = {a.path()};
    setup.c_drive = cdrive.path();
    setup.d_drive = {"/proc/self"};           // its MEM fails reads at offset 0 with EIO
    // The one answer goes to the error window; the program must not wait again after it.
    setup.answers = {{0x1E61, false, false}}; // A
    Outcome o = run_installer(setup);
    EXPECT_EQ(o.status, 4) << o.stdout_text;
    ASSERT_EQ(o.waits.size(), 1u);
    EXPECT_NE(o.waits[0].rows[11].find("Cannot read from drive D:"), std::string::npos);
    // MEM and PROG.EXE are the whole content of OUT, so the unfinished copy was removed although
    // the program ended in the middle of it.
    EXPECT_EQ(tree(cdrive.path()), (std::vector<std::string>{"OUT/", "OUT/MEM", "OUT/PROG.EXE"}));
    EXPECT_EQ(read_file(cdrive.path() / "OUT" / "MEM"), "old");
}

// The worked example: two disks, drive C the target, a picture in a subdirectory.
TEST(InstallScript, WorkedExampleOnTwoDisks) {
    TempDir disk1, disk2, c;
    write_file(disk1.path() / "install.001",
               "# sample installation\nTITLE Install\nDIRECTORY MAIN C:\\PROG\n"
               "SUBDIRECTORY MAIN PICS\nFILE MAIN PROG.EXE\nFILE MAIN PICS\\EARTH.IFF\n\n"
               "MESSAGE Please have disk 2 ready.\nDISK 2\n");
    write_file(disk1.path() / "PROG.EXE", "MZ program");
    // Kept in the root of the disk: PICS in the script names the subdirectory of the target.
    write_file(disk1.path() / "EARTH.IFF", "FORM earth");
    write_file(disk2.path() / "install.002",
               "FILE MAIN PROG.HLP\nCHDIR MAIN\nMESSAGE Installation complete.\nPAUSE\n");
    write_file(disk2.path() / "PROG.HLP", "help text");

    Machine setup;
    setup.a_disks = {disk1.path(), disk2.path()};
    setup.c_drive = c.path();
    // The first answer changes the disk before Enter is pressed, so install.002 is found without
    // the error window. The second ends the PAUSE.
    setup.answers = {next_disk_then_enter(), enter()};
    Outcome o = run_installer(setup);

    EXPECT_EQ(o.status, 0) << o.stdout_text;
    // Progress is shown in the window; standard output stays empty unless the run ends in a fatal
    // error.
    EXPECT_EQ(o.stdout_text, "");
    ASSERT_EQ(o.waits.size(), 2u);
    using V = std::vector<std::string>;
    // The window as it stood before the key was pressed, with four lines still unused.
    EXPECT_EQ(o.waits[0].window_lines(),
              (V{"MAIN -> C:\\PROG", "Copying PROG.EXE to C:\\PROG",
                 "Copying PICS\\EARTH.IFF to C:\\PROG", "Please have disk 2 ready.",
                 "Please insert disk 2", "", "", "", ""}));
    // The second script writes on below the first one's lines: the window is not cleared when the
    // disk changes.
    EXPECT_EQ(o.waits[1].window_lines(),
              (V{"MAIN -> C:\\PROG", "Copying PROG.EXE to C:\\PROG",
                 "Copying PICS\\EARTH.IFF to C:\\PROG", "Please have disk 2 ready.",
                 "Please insert disk 2", "Copying PROG.HLP to C:\\PROG", "Installation complete.",
                 "Press any key to continue.", ""}));
    EXPECT_EQ(o.waits[0].rows[10].substr(36, 9), " Install ");
    EXPECT_EQ(tree(c.path()),
              (V{"PROG/", "PROG/PICS/", "PROG/PICS/EARTH.IFF", "PROG/PROG.EXE", "PROG/PROG.HLP"}));
    EXPECT_EQ(read_file(c.path() / "PROG/PROG.EXE"), "MZ program");
    EXPECT_EQ(read_file(c.path() / "PROG/PICS/EARTH.IFF"), "FORM earth");
    EXPECT_EQ(read_file(c.path() / "PROG/PROG.HLP"), "help text");
    // Set by CHDIR and still in force after the program has ended, which is what lets a launcher
    // pass the directory on.
    EXPECT_EQ(o.current_directory, "C:\\PROG");
    // Compared in canonical form, since the two paths may differ by a symbolic link to the
    // temporary directory.
    EXPECT_EQ(fs::canonical(o.host_current_directory), fs::canonical(c.path() / "PROG"));
    EXPECT_TRUE(screen_given_back(o));
}

TEST(InstallScreen, BackdropMessageWindowAndShadow) {
    TempDir a, c;
    write_file(a.path() / "install.001", "MESSAGE first\nPAUSE\n");
    Machine setup;
    setup.a_disks = {a.path()};
    setup.c_drive = c.path();
    setup.answers = {enter()};
    Outcome o = run_installer(setup);
    ASSERT_EQ(o.waits.size(), 1u);
    const Screen& s = o.waits[0];
    // Backdrop: double border in 1Fh, interior 17h, the title lines centred in 1Fh.
    EXPECT_EQ(uint8_t(s.rows[0][0]), 0xC9);
    // The lower right corner in the last cell shows that the frame fills all 25 rows and 80
    // columns.
    EXPECT_EQ(uint8_t(s.rows[24][79]), 0xBC);
    EXPECT_EQ(s.attrs[0][0], 0x1F);
    EXPECT_EQ(s.attrs[5][40], 0x17);
    // Centres in the 78 columns between the borders. "Program Install" has 15 characters: 1 + 63 /
    // 2 gives column 32, with the odd blank on the right.
    auto centred = [](const std::string& text) {
        size_t start = 1 + (78 - text.size()) / 2;
        return std::pair{start, text};
    };
    // The middle line comes from the installer's own constant, so a change of its wording does not
    // break the test.
    for (auto [row, text] : {std::pair{2, std::string("Program Install")},
                             std::pair{3, std::string(installer::kCopyrightLine)},
                             std::pair{4, std::string("All Rights Reserved")}}) {
        auto [start, t] = centred(text);
        EXPECT_EQ(s.rows[size_t(row)].substr(start, t.size()), t) << "row " << row;
        EXPECT_EQ(s.attrs[size_t(row)][start], 0x1F) << "row " << row;
    }
    // Message window: single border in 3Fh, the first message at row 11, column 6 in 31h.
    EXPECT_EQ(uint8_t(s.rows[10][5]), 0xDA);
    // With the corner above at row 10, column 5, this fixes the window's size at 11 rows by 71
    // columns.
    EXPECT_EQ(uint8_t(s.rows[20][75]), 0xD9);
    EXPECT_EQ(s.attrs[10][5], 0x3F);
    EXPECT_EQ(s.rows[11].substr(6, 5), "first");
    EXPECT_EQ(s.attrs[11][6], 0x31);
    EXPECT_EQ(s.rows[11][5], '\xB3');
    // Shadow: columns 76-77 of rows 11-20 and row 21 columns 7-77 in 08h, characters kept.
    for (int r = 11; r <= 20; ++r)
        for (int col : {76, 77})
            EXPECT_EQ(s.attrs[size_t(r)][size_t(col)], 0x08) << r << "," << col;
    // Starts at column 7 and not at 5, since the shadow is set off by two columns to the right and
    // one row down.
    for (int col = 7; col <= 77; ++col)
        EXPECT_EQ(s.attrs[21][size_t(col)], 0x08) << "21," << col;
    // The cells just outside the shadow keep the backdrop's colour: above its right part and on
    // both sides of its lower part.
    EXPECT_EQ(s.attrs[10][76], 0x17);
    EXPECT_EQ(s.attrs[21][6], 0x17);
    EXPECT_EQ(s.attrs[21][78], 0x17);
    EXPECT_EQ(s.rows[21][40], ' ');
    EXPECT_TRUE(s.cursor_hidden);
}

TEST(InstallScreen, TenthLineScrollsTheInteriorOnly) {
    TempDir a, c;
    std::string script = "TITLE Scroll\n";
    // Nine messages fill the nine lines exactly, and the PAUSE prompt is the tenth that makes the
    // window scroll.
    for (int i = 1; i <= 9; ++i)
        script += "MESSAGE line " + std::to_string(i) + "\n";
    script += "PAUSE\n";
    write_file(a.path() / "install.001", script);
    Machine setup;
    setup.a_disks = {a.path()};
    setup.c_drive = c.path();
    setup.answers = {enter()};
    Outcome o = run_installer(setup);
    ASSERT_EQ(o.waits.size(), 1u);
    const Screen& s = o.waits[0];
    using V = std::vector<std::string>;
    EXPECT_EQ(s.window_lines(), (V{"line 2", "line 3", "line 4", "line 5", "line 6", "line 7",
                                   "line 8", "line 9", "Press any key to continue."}));
    // A title of 8 characters cannot be centred exactly: (71 - 8) / 2 is rounded down to 31, so it
    // starts at column 36.
    EXPECT_EQ(s.rows[10].substr(36, 8), " Scroll ");
    // The lower left corner must still be there; a scroll that took in row 20 would have moved the
    // bottom border up.
    EXPECT_EQ(uint8_t(s.rows[20][5]), 0xC0);
    EXPECT_EQ(s.attrs[20][40], 0x3F);
    // The backdrop row above the message window is untouched by the scroll.
    EXPECT_EQ(s.rows[9], "\xBA" + std::string(78, ' ') + "\xBA");
    EXPECT_EQ(s.rows[2].find("Program Install") != std::string::npos, true);
    for (int r = 11; r <= 19; ++r) {
        // The left border, the backdrop beside it and the shadow are looked at in each scrolled
        // row, because a scroll area that is too wide would recolour them.
        EXPECT_EQ(s.attrs[size_t(r)][5], 0x3F) << "row " << r;
        EXPECT_EQ(s.attrs[size_t(r)][4], 0x17) << "row " << r;
        EXPECT_EQ(s.attrs[size_t(r)][76], 0x08) << "row " << r;
    }
}

TEST(InstallScreen, CursorHiddenAtEveryWait) {
    TempDir a, c;
    write_file(a.path() / "install.001", "DISK 2\n");
    // Both scripts lie on the same disk, so the DISK prompt can be answered with a plain Enter.
    write_file(a.path() / "install.002", "PAUSE\nPAUSE\n");
    Machine setup;
    setup.a_disks = {a.path()};
    setup.c_drive = c.path();
    // The last two answers, F1 and the up arrow, have 0 as their character. They must end a PAUSE
    // like other keys and not be taken for Esc, which would leave out the third wait.
    setup.answers = {enter(), {0x3B00, false}, {0x4800, false}};
    Outcome o = run_installer(setup);
    EXPECT_EQ(o.status, 0);
    // One DISK and two PAUSEs; with fewer waits the loop would prove less than it seems to.
    ASSERT_EQ(o.waits.size(), 3u);
    for (const Screen& s : o.waits)
        EXPECT_TRUE(s.cursor_hidden);
    EXPECT_TRUE(screen_given_back(o));
}

} // namespace
} // namespace installer::testing

namespace installer::testing {
namespace {

// Scripts are outside input: odd bytes end in one of the program's own outcomes.
TEST(InstallScript, OddBytesEndInTheProgramsOwnOutcomes) {
    struct Odd {
        std::string bytes;
        int status;
        std::string stdout_text;
    };
    const std::vector<Odd> odds = {
        {std::string("\0\0\0\n", 4), 0, ""},
        {std::string("MESSAGE a\0b\n\x1A"
                     "BOGUS\n",
                     15),
         0, ""},
        {"MESSAGE a\rBOGUS\r\n", 0, ""},
        {"\xFF\xFE\n", 1, "Unrecognised command on line 1 of script file.\n"},
        {"DISK 99999999999999999999\n", 1, "Could not open install script.\n"},
        {"DIRECTORY M " + std::string(126, '\\') + "\nFILE M " + std::string(200, '\\') + "\n", 1,
         "Script limit exceeded on line 2 of script file.\n"},
        {std::string(5000, '\n'), 0, ""},
        {std::string(1000, ' ') + "BOGUS\n", 1, "Unrecognised command on line 4 of script file.\n"},
    };
    for (const Odd& odd : odds) {
        // At most 60 bytes of the script are shown, as some are thousands long, but the size is
        // given in full.
        SCOPED_TRACE("install.001 of " + std::to_string(odd.bytes.size()) +
                     " bytes: " + odd.bytes.substr(0, 60));
        TempDir a, c;
        write_file(a.path() / "install.001", odd.bytes);
        Machine setup;
        setup.a_disks = {a.path()};
        setup.c_drive = c.path();
        // One Enter is enough for the DISK prompt in front of the script that cannot be opened; a
        // run that waited more often would end with 103.
        setup.answers = {enter()};
        Outcome o = run_installer(setup);
        // Exact values, so a run stopped by the harness or by another error is not mistaken for
        // the expected end.
        EXPECT_EQ(o.status, odd.status);
        EXPECT_EQ(o.stdout_text, odd.stdout_text);
    }
}

} // namespace
} // namespace installer::testing
