// The help window through the vorlinde binary: F1 on the menu, in windows run from it and
// over a picture, with sound and damaged help files, and without one.

#include "help_bytes.h"
#include "picture_files.h"
#include "session.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// Categories that tell apart which one is shown; 11 twice (the first must win) and a name
// that differs from its reference only in case.
test::HelpFileBytes viewer_help() {
    // In the text, *P starts a new page and *E ends the category. A word between carets is a
    // cross-reference and two carets are a plain one, so category 12 has two pages with a single
    // reference on the second.
    return {"*I test\n",
            {{12, "Main menu", "Main one\nUse ^^ for a caret\n*P\nSee ^pictures^.\n*E\n"},
             {11, "Pictures", "Picture help first\n*E\n"},
             {11, "PICTURES", "Picture help second\n*E\n"},
             {9, "Playback", "Playback help\n*E\n"}},
            true};
}

// Each test puts files on a host directory that serves as drive C, runs the viewer once or more
// with a script of keys, and checks the captured screens. Every "screen @" in a script adds one
// entry to r.screens, in order, so the indices follow from counting them.
class HelpE2eTest : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(drive() / "PICTURE"); }
    fs::path drive() const { return session.dir() / "drive"; }
    void put_help(const std::string& bytes, const fs::path& dir) {
        fs::create_directories(dir);
        // Binary mode keeps the bytes as built. The stream is a temporary, so the file is written
        // out and closed before the viewer starts.
        std::ofstream(dir / "VRLNDPC.HLP", std::ios::binary) << bytes;
    }
    test::SessionResult run(const std::string& script, std::vector<std::string> extra = {}) {
        std::vector<std::string> args = {"--drive", "C=" + drive().string()};
        args.insert(args.end(), extra.begin(), extra.end());
        auto r = session.run(VORLINDE_BIN, args, script);
        // Each script is expected to end with status 3, also where the help file is damaged or not
        // found. A failure here does not stop the test, and the screens are still compared.
        EXPECT_EQ(r.status, 3) << r.err;
        return r;
    }
    // The interior of a row of the help window, trailing blanks dropped.
    static std::string row(const test::Screen& s, int r) {
        // Columns 0 and 79 are the borders of the window, so the text between them is 78 columns
        // wide.
        std::string t = s.text(r, 1, 78);
        // For a row of blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so the result
        // is an empty string.
        return t.substr(0, t.find_last_not_of(' ') + 1);
    }
    // The title is 8 characters wide and centred in 80 columns, which puts it at column 36 of the
    // top border.
    static bool is_help(const test::Screen& s) { return s.text(0, 36, 8) == "[ Help ]"; }
    fs::path shot(int n) const { return session.dir() / ("shot" + std::to_string(n) + ".png"); }
    std::string shot_line(int n) const { return "shot " + shot(n).string() + "\n"; }
    static std::string bytes_of(const fs::path& p) { return test::read_file(p); }

    test::Session session;
};

TEST_F(HelpE2eTest, OnTheMainMenuF1ShowsCategory12WithPagingCrossReferencesAndHistory) {
    put_help(test::help_file_bytes(viewer_help()), drive());
    // The first screen, number 0, is the menu before any help; screens 7 and 11 are compared with
    // it.
    auto r = run("screen @\n"
                 "key F1\nscreen @\n"     // 1: category 12, page 0
                 "key PgUp\nscreen @\n"   // 2: the first page stays
                 "key PgDn\nscreen @\n"   // 3: page 1
                 "key PgDn\nscreen @\n"   // 4: the last page stays
                 "key F1\nscreen @\n"     // 5: F1 inside help does nothing
                 "key Enter\nscreen @\n"  // 6: the first "Pictures" record
                 "key Esc\nscreen @\n"    // 7: the menu as it was
                 "key F1\nscreen @\n"     // 8: a second opening
                 "key Alt+F1\nscreen @\n" // 9: back into the first opening
                 "key Alt+F1\nscreen @\n" // 10: and further back
                 "key Esc\nscreen @\n");
    // The checks below index up to 11, so a wrong count must end the test here.
    ASSERT_EQ(r.screens.size(), 12u);
    const auto& s = r.screens;
    EXPECT_FALSE(is_help(s[0]));
    ASSERT_TRUE(is_help(s[1]));
    EXPECT_EQ(s[1].attr(0, 36), 0x31u);
    EXPECT_EQ(row(s[1], 1), "Main one");
    EXPECT_EQ(row(s[1], 2), "Use ^ for a caret") << "a doubled caret is one caret";
    // Column 5 of row 2 is the caret itself, since the text starts at column 1. It must have the
    // colour of plain text.
    EXPECT_EQ(s[1].attr(2, 5), 0x3Fu) << "and no cross-reference";
    EXPECT_EQ(s[1].text(24, 72, 4), "PgDn");
    EXPECT_NE(s[1].text(24, 3, 4), "PgUp");
    // PgUp on the first page must leave the whole screen alone, not just the text.
    EXPECT_EQ(s[2].raw, s[1].raw);
    EXPECT_EQ(row(s[3], 1), "See pictures.");
    // "See " fills columns 1 to 4, so the reference starts at column 5. It is selected as soon as
    // the page opens, which is why Enter needs no arrow key before it.
    EXPECT_EQ(s[3].attr(1, 5), 0x70u);
    EXPECT_EQ(s[3].text(24, 3, 4), "PgUp");
    EXPECT_NE(s[3].text(24, 72, 4), "PgDn");
    EXPECT_EQ(s[3].cursor_row, 1);
    EXPECT_EQ(s[3].cursor_column, 5) << "the cursor on the selected reference";
    EXPECT_EQ(s[4].raw, s[3].raw);
    EXPECT_EQ(s[5].raw, s[3].raw);
    // The reference is written in small letters and matches both records of category 11; the first
    // in the file wins.
    EXPECT_EQ(row(s[6], 1), "Picture help first") << "names that differ in case: the first";
    EXPECT_EQ(s[7].raw, s[0].raw) << "the menu, cursor and all, as before F1";
    EXPECT_EQ(row(s[8], 1), "Main one");
    // The history outlives the closing of the window: going back from the second opening leads to
    // the last thing read in the first.
    EXPECT_EQ(row(s[9], 1), "Picture help first");
    // One step further back is the page the reference was followed from, page 1, and not the start
    // of category 12.
    EXPECT_EQ(row(s[10], 1), "See pictures.");
    // A single Esc closes the help, however far back the reader has gone.
    EXPECT_EQ(s[11].raw, s[0].raw);
}

// The labels sit on the bottom border: PgUp at column 3, Quit in the middle, PgDn at 73.
TEST_F(HelpE2eTest, ClicksOnLabelsAndCrossReferencesAndTheWheelPage) {
    put_help(test::help_file_bytes(viewer_help()), drive());
    // The clicks land inside the labels and not on their first character. The reference is on page
    // 1 only, so the fifth step has to turn the page before it can click on "pictures", columns 5
    // to 12.
    auto r = run("key F1\nscreen @\n"
                 "click 24 74\nscreen @\n"            // 1: PgDn, page 1
                 "wheel up\nscreen @\n"               // 2: page 0
                 "wheel down\nscreen @\n"             // 3: page 1
                 "click 24 4\nscreen @\n"             // 4: PgUp, page 0
                 "click 24 74\nclick 1 9\nscreen @\n" // 5: on "pictures": its record
                 "click 24 40\nscreen @\n");          // 6: Quit
    ASSERT_EQ(r.screens.size(), 7u);
    const auto& s = r.screens;
    ASSERT_TRUE(is_help(s[0]));
    EXPECT_EQ(s[0].text(24, 38, 4), "Quit");
    EXPECT_EQ(row(s[1], 1), "See pictures.");
    EXPECT_EQ(row(s[2], 1), "Main one");
    EXPECT_EQ(row(s[3], 1), "See pictures.");
    EXPECT_EQ(row(s[4], 1), "Main one");
    EXPECT_EQ(row(s[5], 1), "Picture help first");
    EXPECT_FALSE(is_help(s[6]));
    // Quit must uncover the menu again, not just take the help title away.
    EXPECT_EQ(s[6].text(11, 30, 17), "│ Show Picture  │");
}

TEST_F(HelpE2eTest, InAWindowWhoseItemHasNoCategoryF1FallsBackTo12) {
    put_help(test::help_file_bytes(viewer_help()), drive());
    auto r = run("key i\nscreen @\nkey F1\nscreen @\nkey Esc\nscreen @\n");
    ASSERT_EQ(r.screens.size(), 3u);
    // Makes sure the window is really open; otherwise F1 would be answered by the menu, which
    // shows category 12 as well.
    EXPECT_EQ(r.screens[0].text(6, 6, 31).find("System Information") != std::string::npos, true);
    EXPECT_EQ(row(r.screens[1], 1), "Main one");
    EXPECT_EQ(r.screens[2].raw, r.screens[0].raw);
}

TEST_F(HelpE2eTest, InThePictureListF1Shows12AndOverAPicture11ThenThePictureAsItWas) {
    put_help(test::help_file_bytes(viewer_help()), drive());
    test::write_ilbm(test::make_test_picture(800, 600), drive() / "PICTURE" / "BIG.IFF");
    // The list is asked for help first. Then BIG.IFF is opened, turned grey and moved with the
    // arrows before the first shot, so a picture merely drawn afresh after the help would not
    // match it.
    auto r = run("key s\nkey F1\nscreen @\nkey Esc\nkey B\nkey Enter\n"
                 "key b\nkey Down x3\nkey Right x2\n" +
                 shot_line(1) + "key F1\nscreen @\nkey Esc\n" + shot_line(2) + "key c\n" +
                 shot_line(3) + "key Esc\nscreen @\n");
    ASSERT_EQ(r.screens.size(), 3u);
    EXPECT_EQ(row(r.screens[0], 1), "Main one") << "the pick list sets no category";
    EXPECT_EQ(row(r.screens[1], 1), "Picture help first") << "two records of 11: the first";
    // Help over a picture is shown in text mode, so the picture's mode, palette and position must
    // all be set up again afterwards.
    EXPECT_EQ(r.screens[1].mode, "mode 03h");
    ASSERT_TRUE(fs::exists(shot(1)) && fs::exists(shot(2)));
    EXPECT_EQ(bytes_of(shot(2)), bytes_of(shot(1))) << "picture, grey palette and pan come back";
    // Going back to colours must change the shot. Without this, two equal shots could just mean
    // that the comparison sees nothing.
    EXPECT_NE(bytes_of(shot(3)), bytes_of(shot(1))) << "the check can see a palette change";
    EXPECT_FALSE(is_help(r.screens[2]));
}

TEST_F(HelpE2eTest, InTheSequenceFormWhoseFieldsHaveNoCategoryF1Shows12) {
    put_help(test::help_file_bytes(viewer_help()), drive());
    auto r = run("key q\ntype WALK\nscreen @\nkey F1\nscreen @\nkey Esc\nscreen @\nkey Esc\n");
    ASSERT_EQ(r.screens.size(), 3u);
    EXPECT_NE(r.screens[0].text(7, 9, 20).find("New Sequence"), std::string::npos)
        << r.screens[0].raw;
    // Text typed before F1 has to be in the field, so that the last comparison can show it was
    // kept.
    EXPECT_EQ(r.screens[0].text(9, 21, 4), "WALK");
    EXPECT_EQ(row(r.screens[1], 1), "Main one");
    EXPECT_EQ(r.screens[2].raw, r.screens[0].raw) << "the form, its text and cursor as left";
}

TEST_F(HelpE2eTest, InShowSequencesListAndQuestionF1Shows12AndDuringPlayback9) {
    put_help(test::help_file_bytes(viewer_help()), drive());
    fs::create_directories(drive() / "SEQUENCE");
    fs::create_directories(drive() / "PICS");
    for (const char* name : {"A.IFF", "B.IFF", "C.IFF"}) // 320 x 200, as sequences are
        fs::copy_file(fs::path(VORLINDE_DEMO_DRIVE) / "PICTURE" / "RAINBOW.IFF",
                      drive() / "PICS" / name);
    // The first line of the script makes a sequence WALK from the three pictures in PICS. The rest
    // asks for help in the list, at the question and during playback. The first wait lets the
    // playback get going before F1, and the second lets it run on before Esc ends it.
    auto r = run("key q\ntype WALK\nkey Down x2\ntype *.IFF\nkey Down\ntype PICS\nkey F10\n"
                 "key h\nkey F1\nscreen @\nkey Esc\nkey Enter\nkey F1\nscreen @\nkey Esc\n"
                 "key Enter\nwait 500\nkey F1\nscreen @\nkey Esc\nwait 500\nkey Esc\n"
                 "screen @\n");
    ASSERT_EQ(r.screens.size(), 4u);
    EXPECT_EQ(row(r.screens[0], 1), "Main one") << "the sequence list";
    EXPECT_EQ(row(r.screens[1], 1), "Main one") << "Display how many?";
    // The same key gives another category here: the playback sets 9, while the list and the
    // question fall back to 12.
    EXPECT_EQ(row(r.screens[2], 1), "Playback help") << r.screens[2].raw;
    EXPECT_EQ(r.screens[2].mode, "mode 03h");
    EXPECT_FALSE(is_help(r.screens[3]));
    EXPECT_EQ(r.screens[3].text(11, 53, 17), "│ Show Sequence │") << "back on the menu";
}

TEST_F(HelpE2eTest, WithoutAHelpFileF1DoesNothingAnywhere) {
    test::write_ilbm(test::make_test_picture(800, 600), drive() / "PICTURE" / "BIG.IFF");
    // A good help file is on the drive, but in a directory that the search path does not name, so
    // it must not be found.
    put_help(test::help_file_bytes(viewer_help()), drive() / "ELSEWHERE");
    // F1 is tried on the menu, in the picture list and over a moved picture. Each time the screen
    // or shot after it must equal the one before.
    auto r = run("screen @\nkey F1\nscreen @\nkey s\nscreen @\nkey F1\nscreen @\nkey B\nkey Enter\n"
                 "key Down x3\n" +
                     shot_line(1) + "key F1\n" + shot_line(2) + "key Esc\n",
                 {"--path", "C:\\NOWHERE;C:\\PICTURE"});
    ASSERT_EQ(r.screens.size(), 4u);
    EXPECT_EQ(r.screens[1].raw, r.screens[0].raw);
    EXPECT_EQ(r.screens[3].raw, r.screens[2].raw);
    EXPECT_EQ(bytes_of(shot(2)), bytes_of(shot(1)));
}

TEST_F(HelpE2eTest, TheFileFoundAlongPathThenGoneShowsItsFullPath) {
    const fs::path disk1 = session.dir() / "disk1", disk2 = session.dir() / "disk2";
    put_help(test::help_file_bytes(viewer_help()), disk1 / "HELP");
    fs::create_directories(disk2);
    // Drive A is given two directories, and "disk A" changes from the first to the second. The
    // help file is only on the first, so it is found by the first F1 and gone at the second.
    auto r = run("key F1\nscreen @\nkey Esc\ndisk A\nkey F1\nscreen @\nkey Space\nscreen @\n",
                 {"--drive", "A=" + disk1.string(), "--drive", "A=" + disk2.string(), "--path",
                  "C:\\;A:\\HELP"});
    ASSERT_EQ(r.screens.size(), 3u);
    EXPECT_EQ(row(r.screens[0], 1), "Main one");
    // The message names the place where the file was found before, not the bare file name or the
    // first directory of the path.
    EXPECT_EQ(row(r.screens[1], 1), "Help file not found:    A:\\HELP\\VRLNDPC.HLP");
    EXPECT_EQ(row(r.screens[1], 2), "Press a key to continue.");
    EXPECT_FALSE(is_help(r.screens[2]));
}

TEST_F(HelpE2eTest, DamagedFilesAnswerAsTheyShould) {
    // row1 is what the first page must show in its top row, and next_label whether that page
    // offers PgDn.
    struct Case {
        std::string name;
        test::HelpFileBytes file;
        std::string row1;
        bool next_label;
    } cases[] = {
        {"no *I", {"*X\n", viewer_help().categories, true}, "Help category not found:   12", false},
        {"single *E", {"*I\n", {{12, "Main menu", "*E\n"}}, true}, "", false},
        {"empty last page", {"*I\n", {{12, "Main menu", "only\n*P\n*E\n"}}, true}, "only", true},
    };
    for (const Case& c : cases) {
        // All cases use the same drive, so each one overwrites the help file of the case before
        // it.
        put_help(test::help_file_bytes(c.file), drive());
        auto r = run("key F1\nscreen @\nkey PgDn\nscreen @\nkey Esc\n");
        ASSERT_EQ(r.screens.size(), 2u) << c.name;
        ASSERT_TRUE(is_help(r.screens[0])) << c.name;
        EXPECT_EQ(row(r.screens[0], 1), c.row1) << c.name;
        EXPECT_EQ(r.screens[0].text(24, 72, 4) == "PgDn", c.next_label) << c.name;
        // The first thing shown never offers a page before it, not even when it is the message
        // about a category that was not found.
        EXPECT_NE(r.screens[0].text(24, 3, 4), "PgUp") << c.name;
        // Only a case with a second page has something to see after PgDn. A *P right before *E
        // still makes a page, an empty one, and PgUp must lead back from it.
        if (c.next_label) {
            EXPECT_EQ(row(r.screens[1], 1), "") << c.name << ": the empty last page";
            EXPECT_EQ(r.screens[1].text(24, 3, 4), "PgUp") << c.name;
        }
    }
}

TEST_F(HelpE2eTest, TheCompilersFileOfTheExampleIsReadByTheViewer) {
    // The source is complete on disk at the end of this statement, because the temporary stream
    // closes there, before the compiler is run on it.
    std::ofstream(session.dir() / "example.txt") << "@category 12 Main menu\n"
                                                    "The main menu.\n"
                                                    "@page\n"
                                                    "Pictures are described under ^Pictures^.\n"
                                                    "@category 11 Pictures\n"
                                                    "Picture keys.\n";
    // The paths are quoted because the command goes through a shell, where a space in a directory
    // name would split them.
    const std::string command = test::shell_quote(VORLINDE_HELPC) + " " +
                                test::shell_quote((session.dir() / "example.txt").string()) + " " +
                                test::shell_quote((drive() / "VRLNDPC.HLP").string());
    // Nothing below means anything unless the compiler has written the file, so a failure ends the
    // test.
    ASSERT_EQ(std::system(command.c_str()), 0);
    // The three screens follow what the source describes: @page has become a second page, and
    // Enter on its reference leads to category 11.
    auto r = run("key F1\nscreen @\nkey PgDn\nscreen @\nkey Enter\nscreen @\nkey Esc\n");
    ASSERT_EQ(r.screens.size(), 3u);
    EXPECT_EQ(row(r.screens[0], 1), "The main menu.");
    EXPECT_EQ(row(r.screens[1], 1), "Pictures are described under Pictures.");
    EXPECT_EQ(row(r.screens[2], 1), "Picture keys.");
}

TEST_F(HelpE2eTest, TheDemoDrivesHelpAnswersOnTheMenu) {
    // Calls the session directly, because run() would mount the test's own directory as drive C
    // instead of the demo drive.
    auto r = session.run(VORLINDE_BIN, {"--drive", std::string("C=") + VORLINDE_DEMO_DRIVE},
                         "key F1\nscreen @\nkey Enter\nscreen @\nkey Esc\n");
    ASSERT_EQ(r.screens.size(), 2u);
    // Only a phrase is looked for, so the rest of the line may be reworded without breaking the
    // test.
    EXPECT_NE(r.screens[0].text(1, 1, 78).find("the main menu"), std::string::npos);
    EXPECT_NE(r.screens[1].text(1, 1, 78).find("Using the help"), std::string::npos)
        << r.screens[1].raw;
}

} // namespace
