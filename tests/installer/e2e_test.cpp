// The built vorlinde-install run as a user would run it, headless, driven by a session
// script; its screen dumps, the host tree, --cwd-file and the exit status are checked.

#include "tests/installer/harness.h"

#include "session.h"

#include "host/screen_dump.h"
#include "pc/pc.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <sys/wait.h>

namespace installer::testing {
namespace {

namespace fs = std::filesystem;

// A `screen` dump taken apart.
struct Dump {
    // Kept as written, because the whole-screen checks compare this text and failure messages
    // print it.
    std::string text;
    test::Screen screen;
    std::string cursor; // "ROW COL shown|hidden"

    // Takes rows, attributes and cursor from the same text; `cursor` stays empty when parse_screen
    // reports a negative cursor row, and complete() is then false.
    static Dump parse(const std::string& text) {
        Dump d{text, test::parse_screen(text), {}};
        if (d.screen.cursor_row >= 0)
            d.cursor = std::to_string(d.screen.cursor_row) + " " +
                       std::to_string(d.screen.cursor_column) +
                       (d.screen.cursor_shown ? " shown" : " hidden");
        return d;
    }
    // attr() indexes the rows without a check, so the tests assert this before they look at single
    // cells.
    bool complete() const {
        return screen.rows.size() == 25 && screen.attrs.size() == 25 && !cursor.empty();
    }
    std::string row(int r, int col, int n) const { return screen.text(r, col, n); }
    // Attributes stand as two hex digits per cell with nothing between them, so column 36 starts
    // at character 72.
    std::string attr(int r, int col) const {
        return screen.attrs[size_t(r)].substr(size_t(col) * 2, 2);
    }
    std::vector<std::string> window_lines() const {
        std::vector<std::string> out;
        // The window's border lies on rows 10 and 20 and columns 5 and 75, which leaves nine rows
        // of 69 columns inside.
        for (int r = 11; r <= 19; ++r) {
            std::string line = row(r, 6, 69);
            // On a blank line find_last_not_of gives npos, and npos + 1 wraps to 0, so the erase
            // empties the string.
            line.erase(line.find_last_not_of(' ') + 1);
            out.push_back(line);
        }
        return out;
    }
};

// A status of -1 means that the shell did not exit normally, for instance because a signal ended
// it.
struct Finished {
    int status = -1;
    std::string stdout_text, stderr_text;
};

// Runs the installer in `cwd` with the launcher's options and the session script.
Finished run_binary(const fs::path& cwd, const std::vector<std::string>& options,
                    const std::string& session, const fs::path& work) {
    write_file(work / "session.txt", session);
    // The working directory is part of the test: runs without an A= option expect install.001 to
    // be found there. With && a failed cd keeps the installer from starting somewhere else.
    std::string command = "cd " + test::shell_quote(cwd.string()) + " && " +
                          test::shell_quote(VORLINDE_INSTALL_BINARY) + " --display=none --script " +
                          test::shell_quote((work / "session.txt").string());
    // Quoting each option by itself keeps a path with blanks or shell characters one argument.
    for (const auto& o : options)
        command += " " + test::shell_quote(o);
    // The output goes to `work`, not to the current directory, which serves as the installer's
    // disk and would otherwise gain files.
    command += " >" + test::shell_quote((work / "stdout").string()) + " 2>" +
               test::shell_quote((work / "stderr").string());
    int raw = std::system(command.c_str());
    Finished run;
    // std::system returns a wait status, not an exit code, so it has to be unpacked before it can
    // be compared.
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    // read_file gives an empty string for a file that was never created, so a run that failed to
    // start shows up in the status and not as an exception here.
    run.stdout_text = read_file(work / "stdout");
    run.stderr_text = read_file(work / "stderr");
    return run;
}

// What a freshly started PC shows: the screen the installer must give back.
Dump fresh_screen() {
    pc::PcConfig config;
    config.time = pc::TimeMode::Machine;
    pc::Pc pc(config);
    // Made by the same dump function and parser as the expected value of a finished run, so the
    // two texts can be compared whole.
    return Dump::parse(host::screen_dump(pc));
}

Dump dump(const fs::path& file) {
    return Dump::parse(read_file(file));
}

TEST(InstallBinary, WorkedExampleOnTwoDisks) {
    TempDir disk1, disk2, c, work;
    // The scripts here have CR LF line ends, while the in-process tests use a bare LF; both must
    // read the same.
    write_file(disk1.path() / "install.001",
               "# sample installation\r\nTITLE Install\r\nDIRECTORY MAIN C:\\PROG\r\n"
               "SUBDIRECTORY MAIN PICS\r\nFILE MAIN PROG.EXE\r\nFILE MAIN PICS\\EARTH.IFF\r\n\r\n"
               "MESSAGE Please have disk 2 ready.\r\nDISK 2\r\n");
    // The length is needed because a constructor without it would stop at the NUL and write just
    // "MZ". The 11 bytes are M, Z, NUL, 01h and "program".
    write_file(disk1.path() / "PROG.EXE", std::string("MZ\0\x01program", 11));
    // It lies in the root of the disk although the script says PICS\EARTH.IFF: the directory part
    // of a FILE name applies to the destination, not to the source.
    write_file(disk1.path() / "EARTH.IFF", "FORM earth");
    // MAIN is defined in the first disk's script, so this one works only if tags outlive the
    // change of disk.
    write_file(disk2.path() / "install.002",
               "FILE MAIN PROG.HLP\r\nCHDIR MAIN\r\nMESSAGE Installation complete.\r\nPAUSE\r\n");
    write_file(disk2.path() / "PROG.HLP", "help text");
    fs::path w = work.path();
    // The first dump is taken at the DISK wait, before `disk A` changes the disk and Enter
    // answers. The second is taken at the PAUSE wait, and the last one after the program has
    // ended.
    std::string session = "screen " + (w / "disk.txt").string() + "\ndisk A\nkey Enter\n" +
                          "screen " + (w / "pause.txt").string() + "\nkey Enter\n" + "screen " +
                          (w / "after.txt").string() + "\n";
    // Naming drive A twice stacks two disks in it, in the order given; `disk A` in the session
    // moves on to the second.
    Finished run = run_binary(disk1.path(),
                              {"--drive", "A=" + disk1.path().string(), "--drive",
                               "A=" + disk2.path().string(), "--drive", "C=" + c.path().string(),
                               "--cwd-file", (w / "cwd").string()},
                              session, w);
    SCOPED_TRACE("stdout: " + run.stdout_text + "\nstderr: " + run.stderr_text);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.stdout_text, "");

    using V = std::vector<std::string>;
    Dump at_disk = dump(w / "disk.txt"), at_pause = dump(w / "pause.txt"),
         after = dump(w / "after.txt");
    // Fatal checks, since the cell checks below would index rows that an incomplete dump does not
    // have.
    ASSERT_TRUE(at_disk.complete()) << at_disk.text;
    ASSERT_TRUE(at_pause.complete()) << at_pause.text;
    ASSERT_TRUE(after.complete()) << after.text;
    EXPECT_EQ(at_disk.window_lines(),
              (V{"MAIN -> C:\\PROG", "Copying PROG.EXE to C:\\PROG",
                 "Copying PICS\\EARTH.IFF to C:\\PROG", "Please have disk 2 ready.",
                 "Please insert disk 2", "", "", "", ""}))
        << at_disk.text;
    // The title takes 9 of the frame's 71 columns: (71 - 9) / 2 = 31, and 5 + 31 gives column 36.
    EXPECT_EQ(at_disk.row(10, 36, 9), " Install ");
    EXPECT_EQ(at_disk.attr(10, 36), "3F");
    EXPECT_EQ(at_pause.window_lines(),
              (V{"MAIN -> C:\\PROG", "Copying PROG.EXE to C:\\PROG",
                 "Copying PICS\\EARTH.IFF to C:\\PROG", "Please have disk 2 ready.",
                 "Please insert disk 2", "Copying PROG.HLP to C:\\PROG", "Installation complete.",
                 "Press any key to continue.", ""}))
        << at_pause.text;
    // The text after the last blank of "ROW COL hidden" is the visibility; the position is left
    // out because it does not matter while the cursor is hidden.
    EXPECT_EQ(at_disk.cursor.substr(at_disk.cursor.rfind(' ') + 1), "hidden");
    EXPECT_EQ(at_pause.cursor.substr(at_pause.cursor.rfind(' ') + 1), "hidden");

    // Comparing the raw text covers characters, attributes and cursor at once, as parse() reads
    // them out of it.
    EXPECT_EQ(after.text, fresh_screen().text);
    EXPECT_EQ(tree(c.path()),
              (V{"PROG/", "PROG/PICS/", "PROG/PICS/EARTH.IFF", "PROG/PROG.EXE", "PROG/PROG.HLP"}));
    EXPECT_EQ(read_file(c.path() / "PROG/PROG.EXE"), std::string("MZ\0\x01program", 11));
    EXPECT_EQ(read_file(c.path() / "PROG/PICS/EARTH.IFF"), "FORM earth");
    EXPECT_EQ(read_file(c.path() / "PROG/PROG.HLP"), "help text");
    std::string cwd = read_file(w / "cwd");
    ASSERT_FALSE(cwd.empty());
    // The last character of the file is the end of the line and is cut off; the check above keeps
    // size() - 1 from wrapping on an empty file. Both sides are made canonical because the
    // temporary directory may be reached through a symbolic link.
    EXPECT_EQ(fs::canonical(cwd.substr(0, cwd.size() - 1)), fs::canonical(c.path() / "PROG"));
}

TEST(InstallBinary, ScreenFactsByDumps) {
    TempDir a, c, work;
    std::string script = "MESSAGE first line\nPAUSE\n";
    for (int i = 2; i <= 8; ++i)
        script += "MESSAGE line " + std::to_string(i) + "\n";
    script += "PAUSE\nBOGUS\n"; // the second PAUSE prints the tenth line
    write_file(a.path() / "install.001", script);
    fs::path w = work.path();
    // Two Enters answer the two PAUSEs. The third dump needs no key, as the fatal error has ended
    // the program by then.
    std::string session = "screen " + (w / "first.txt").string() + "\nkey Enter\nscreen " +
                          (w / "scrolled.txt").string() + "\nkey Enter\nscreen " +
                          (w / "fatal.txt").string() + "\n";
    Finished run = run_binary(a.path(), {"--drive", "C=" + c.path().string()}, session, w);
    SCOPED_TRACE("stdout: " + run.stdout_text + "\nstderr: " + run.stderr_text);
    EXPECT_EQ(run.status, 1);
    // The message is expected on standard output as well as on the PC's screen, which is checked
    // further down.
    EXPECT_EQ(run.stdout_text, "Unrecognised command on line 11 of script file.\n");

    Dump first = dump(w / "first.txt"), scrolled = dump(w / "scrolled.txt"),
         fatal = dump(w / "fatal.txt");
    ASSERT_TRUE(first.complete() && scrolled.complete() && fatal.complete());
    // The first message at row 11, column 6 in blue on cyan; the cursor hidden.
    EXPECT_EQ(first.row(11, 6, 10), "first line");
    EXPECT_EQ(first.attr(11, 6), "31");
    // The box character is several bytes long in the dump but one cell on the screen, so row() has
    // to count cells.
    EXPECT_EQ(first.row(11, 5, 1), "│");
    EXPECT_EQ(first.cursor.substr(first.cursor.rfind(' ') + 1), "hidden");
    // The tenth line of output has pushed the first out; border, shadow and backdrop stay.
    using V = std::vector<std::string>;
    EXPECT_EQ(scrolled.window_lines(),
              (V{"Press any key to continue.", "line 2", "line 3", "line 4", "line 5", "line 6",
                 "line 7", "line 8", "Press any key to continue."}))
        << scrolled.text;
    // The 71 columns from 5 to 75 are the whole top and bottom border, corners included; a scroll
    // of one row too many would change them.
    EXPECT_EQ(scrolled.row(10, 5, 71), first.row(10, 5, 71));
    EXPECT_EQ(scrolled.row(20, 5, 71), first.row(20, 5, 71));
    // Backdrop rows outside the window, with row 21 holding the lower shadow. They are compared
    // with the dump from before the scroll.
    for (int r : {0, 1, 2, 3, 4, 5, 9, 21, 22, 23, 24}) {
        EXPECT_EQ(scrolled.screen.rows[size_t(r)], first.screen.rows[size_t(r)]) << "row " << r;
        EXPECT_EQ(scrolled.screen.attrs[size_t(r)], first.screen.attrs[size_t(r)]) << "row " << r;
    }
    EXPECT_EQ(scrolled.cursor.substr(scrolled.cursor.rfind(' ') + 1), "hidden");
    // A fatal error leaves the install screen, the message written at the DOS cursor.
    EXPECT_NE(fatal.text.find("Program Install"), std::string::npos) << fatal.text;
    EXPECT_NE(fatal.text.find("Unrecognised command on line 11 of script file."), std::string::npos)
        << fatal.text;
    // The border and the blue on cyan inside show that the window was not taken down before the
    // program ended.
    EXPECT_EQ(fatal.row(11, 5, 1), "│");
    EXPECT_EQ(fatal.attr(12, 6), "31");
}

TEST(InstallBinary, StatusOfShortRuns) {
    struct Case {
        // The name is more than a label: "no install.001" is compared below to leave the script
        // out and to choose the check on standard error, so it must be changed in every place
        // together.
        std::string name, script, session;
        int status;
        bool screen_given_back;
    };
    // Status 3 is the session's own end, when a key wait finds no key left; 1 is the installer's
    // fatal error. Esc at PAUSE is a normal end with 0, and BOGUS behind it would turn that into 1
    // if it were still read.
    const std::vector<Case> cases = {
        {"empty install.001", "", "", 0, true},
        {"Esc at PAUSE", "PAUSE\nBOGUS\n", "key Esc\n", 0, true},
        {"the session runs out at a wait", "PAUSE\n", "", 3, false},
        {"no install.001", "", "", 1, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name + "\n" + k.script);
        TempDir a, c, work;
        if (k.name != "no install.001")
            write_file(a.path() / "install.001", k.script);
        fs::path w = work.path();
        // The dump comes last in each session. Where the session runs out it is therefore taken at
        // the unanswered PAUSE, with the install screen still up.
        Finished run = run_binary(a.path(), {"--drive", "C=" + c.path().string()},
                                  k.session + "screen " + (w / "after.txt").string() + "\n", w);
        EXPECT_EQ(run.status, k.status) << run.stdout_text << run.stderr_text;
        Dump after = dump(w / "after.txt");
        if (k.screen_given_back)
            EXPECT_EQ(after.text, fresh_screen().text);
        else
            EXPECT_NE(after.text, fresh_screen().text);
        // Where the script was looked for, said by the launcher before the program's line.
        std::string looked = "vorlinde-install: no install.001 in " + a.path().string();
        // rfind with start 0 can match only at the beginning, so this tests that the launcher's
        // line comes first on standard error.
        if (k.name == "no install.001")
            EXPECT_EQ(run.stderr_text.rfind(looked, 0), 0u) << run.stderr_text;
        else
            EXPECT_EQ(run.stderr_text.find("no install.001"), std::string::npos) << run.stderr_text;
    }
}

} // namespace
} // namespace installer::testing

#if defined(VORLINDE_DEMO_DISKS) && defined(VORLINDE_DEMO_DRIVE)
namespace installer::testing {
namespace {

// The demo distribution installs every file of the demo drive, byte for byte.
TEST(InstallBinary, DemoDisksInstallTheDemoDrive) {
    fs::path disks = VORLINDE_DEMO_DISKS, drive = VORLINDE_DEMO_DRIVE;
    TempDir c, work;
    fs::path w = work.path();
    // The script needs exactly these three answers: one wait more would run the session out and
    // end with a status other than 0.
    Finished run = run_binary(
        disks / "DISK1",
        {"--drive", "A=" + (disks / "DISK1").string(), "--drive", "A=" + (disks / "DISK2").string(),
         "--drive", "C=" + c.path().string(), "--cwd-file", (w / "cwd").string()},
        "key Enter\ndisk A\nkey Enter\nscreen " + (w / "end.txt").string() + "\nkey Enter\n", w);
    SCOPED_TRACE("stdout: " + run.stdout_text + "\nstderr: " + run.stderr_text);
    EXPECT_EQ(run.status, 0);
    Dump end = dump(w / "end.txt");
    ASSERT_TRUE(end.complete()) << end.text;
    EXPECT_EQ(end.row(10, 34, 13), " Vorlinde-PC ") << end.text;
    EXPECT_NE(end.text.find("Installation complete."), std::string::npos) << end.text;
    // A failed copy is reported in the window while the script goes on, so the status alone would
    // not show it. Errors that scrolled away are caught by the tree and content checks below.
    EXPECT_EQ(end.text.find("Error"), std::string::npos) << end.text;

    // The pictures go where Show Picture looks, C:\PICTURE; the rest into C:\VORLINDE.
    fs::path installed = c.path() / "VORLINDE";
    // "PICTURE/X" keeps its name, while "X" becomes "VORLINDE/X".
    auto target_of = [](const std::string& name) {
        return name.rfind("PICTURE/", 0) == 0 ? name : "VORLINDE/" + name;
    };
    // tree() does not list its root, so the directory that the drive's root turns into is added by
    // hand.
    std::vector<std::string> expected{"VORLINDE/"};
    for (const std::string& name : tree(drive))
        expected.push_back(target_of(name));
    // The added prefix changes the order of the names, and tree() returns a sorted list.
    std::sort(expected.begin(), expected.end());
    ASSERT_EQ(tree(c.path()), expected);
    for (const std::string& name : tree(drive)) {
        // Directories end in a slash and have no bytes to compare; the tree check has already
        // covered them.
        if (name.back() == '/')
            continue;
        EXPECT_EQ(read_file(c.path() / target_of(name)), read_file(drive / name)) << name;
    }
    std::string cwd = read_file(w / "cwd");
    ASSERT_FALSE(cwd.empty());
    EXPECT_EQ(fs::canonical(cwd.substr(0, cwd.size() - 1)), fs::canonical(installed));
}

} // namespace
} // namespace installer::testing
#endif
