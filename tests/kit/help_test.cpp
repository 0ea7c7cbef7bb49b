/*
 * Checks the on-line help of a Kit on an emulated PC, by building small help files in a host
 * directory mapped as drive C:, queueing keys and looking at the screen. A test writes a file,
 * lets set_up() make a Help on the fixture's kit, sets a category and opens help through
 * show_help() or F1. When the kit waits for a key, a hook stores the frame and cursor, so entry n
 * of the record is the screen after n keys and entry 0 the screen before the first. The record
 * grows until forget() clears it, so a test that opens help twice has to call that in between.
 * File contents are written to show which marks the reader understands: *P parts pages, *E ends a
 * category and carets enclose a cross-reference.
 */
#include "tests/kit/kit_fixture.h"
#include "tests/support/help_bytes.h"
#include "tests/support/temp_directory.h"

#include "kit/help.h"
#include "pc/keycodes.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace kit::test {
namespace {

namespace fs = std::filesystem;
namespace key = pc::key;

// A host directory for drive C:, made before the PC that maps it.
struct HelpDrive : ::test::TempDirectory {
    HelpDrive() : TempDirectory("kit_help_") {
        fs::create_directories(root / "HELP");
        fs::create_directories(root / "OTHER");
    }
};

// The help example: category 12 of two pages whose second refers to category 11.
::test::HelpFileBytes example() {
    // Category 12 is stored before 11, so finding 11 takes a lookup by number or name rather than
    // the first record. The closing true writes the terminator that the damaged files further down
    // leave out.
    return {"*I\n",
            {{12, "Main menu", "Main page one\n*P\nPictures are described under ^Pictures^.\n*E\n"},
             {11, "Pictures", "Picture keys\n*E\n"}},
            true};
}

// The order of the bases matters: HelpDrive is constructed first, so root and its directories
// exist when KitTest's constructor receives config(root). On destruction the order is reversed,
// and the directory outlives the PC that maps it.
class HelpTest : protected HelpDrive, public KitTest {
protected:
    // The hook runs while the key is being waited for, before it is acted on. A run that ends with
    // Esc therefore records the last page shown, and the number of entries equals the number of
    // keys that were waited for.
    HelpTest() : KitTest(config(root)) {
        feeder_.on_key_wait = [this] {
            seen.push_back(frame());
            cursors.push_back(kit_->cursor());
        };
    }
    // Static because it is evaluated as an argument for the KitTest base, before this class's own
    // members exist.
    static pc::PcConfig config(const fs::path& root) {
        pc::PcConfig c = machine_config();
        c.dos.drives = {{'C', {root}}};
        c.dos.start_directory = "C:\\";
        // OTHER stands before HELP, so a file present in both shows that the order of the path
        // counts and not the alphabet.
        c.dos.path = "C:\\OTHER;C:\\HELP";
        return c;
    }
    // Binary mode keeps line ends as given, which the CR LF case relies on. The stream is a
    // temporary, closed at the end of the statement, so the bytes are on disk before set_up()
    // looks for them. An existing file is replaced.
    void write(const std::string& relative, const std::string& bytes) {
        std::ofstream(root / relative, std::ios::binary) << bytes;
    }
    // Makes a new Help at each call, dropping the one before. The default selected attribute 70h
    // equals that of the other cross-references, so a test that has to tell the selected one apart
    // passes another value. The result says whether the file was found; the Help exists and has a
    // window position either way.
    bool set_up(const std::string& name = "vrlndpc.hlp", uint8_t selected_attr = 0x70) {
        help_.emplace(*kit_);
        bool found =
            help_->set_up({.file_name = name, .selected_attr = selected_attr, .pre_help = [this] {
                               // The count lets tests show that the hook runs once for an opening
                               // and not at all when help doesn't open.
                               ++pre_help_calls;
                               kit_->set_shadow(true);
                           }});
        help_->set_window(0, 0, 24, 79, BorderStyle::Double);
        return found;
    }
    // Writes the file at the root, sets up help and runs it once over `keys`.
    void run(const ::test::HelpFileBytes& file, uint16_t category,
             std::initializer_list<uint16_t> keys) {
        // The file goes to the start directory, so the bare default name finds it. A failed ASSERT
        // leaves just this function and the test goes on, which is why callers check seen.size()
        // before they index it.
        write("VRLNDPC.HLP", ::test::help_file_bytes(file));
        ASSERT_TRUE(set_up());
        kit_->set_help_category(category);
        type(keys);
        kit_->show_help();
    }
    // The interior text of a row of a seen screen, trailing blanks dropped.
    static std::string row(const pc::TextFrame& f, int r) {
        std::string s;
        // Columns 1 to 78 lie inside the border of a window spanning columns 0 to 79, so this
        // suits the full-screen window alone; cells() reads other positions.
        for (int c = 1; c < 79; ++c)
            s.push_back(char(f.at(r, c).ch));
        // For a blank row find_last_not_of() gives npos, and npos + 1 wraps to 0, so the result is
        // an empty string.
        return s.substr(0, s.find_last_not_of(' ') + 1);
    }
    static std::string cells(const pc::TextFrame& f, int r, int c, int n) {
        std::string s;
        for (int i = 0; i < n; ++i)
            s.push_back(char(f.at(r, c + i).ch));
        return s;
    }

    void forget() {
        seen.clear();
        cursors.clear();
    }

    // Built on *kit_, so it must go before the kit does. As a member of the derived class it is
    // destroyed ahead of the kit in the base.
    std::optional<Help> help_;
    std::vector<pc::TextFrame> seen; // at each wait for a key
    std::vector<CursorPos> cursors;
    int pre_help_calls = 0;
};

// The fifth case has the file in the current directory but asks for it under C:\HELP: a name with
// a directory is tried as given and not searched for. The found path comes back in capitals
// whatever the case of the name.
TEST_F(HelpTest, SetUpLooksInTheCurrentDirectoryThenAlongPathInOrder) {
    struct Case {
        std::vector<std::string> files;
        std::string name;
        std::string found; // empty: not found
    } cases[] = {
        {{"VRLNDPC.HLP"}, "vrlndpc.hlp", "C:\\VRLNDPC.HLP"},
        {{"HELP/VRLNDPC.HLP"}, "vrlndpc.hlp", "C:\\HELP\\VRLNDPC.HLP"},
        {{"HELP/VRLNDPC.HLP", "OTHER/VRLNDPC.HLP"}, "vrlndpc.hlp", "C:\\OTHER\\VRLNDPC.HLP"},
        {{"VRLNDPC.HLP", "OTHER/VRLNDPC.HLP"}, "VrLnDpC.hLp", "C:\\VRLNDPC.HLP"},
        {{"VRLNDPC.HLP"}, "C:\\HELP\\vrlndpc.hlp", ""},
        {{"HELP/VRLNDPC.HLP"}, "c:\\help\\vrlndpc.hlp", "C:\\HELP\\VRLNDPC.HLP"},
        {{}, "vrlndpc.hlp", ""},
    };
    for (const Case& c : cases) {
        // Files of the case before would otherwise still be found. Removing one that isn't there
        // is no error for fs::remove().
        for (const char* f : {"VRLNDPC.HLP", "HELP/VRLNDPC.HLP", "OTHER/VRLNDPC.HLP"})
            fs::remove(root / f);
        for (const std::string& f : c.files)
            write(f, ::test::help_file_bytes(example()));
        EXPECT_EQ(set_up(c.name), !c.found.empty()) << c.name << " " << c.found;
        EXPECT_EQ(help_->path(), c.found) << c.name;
    }
}

// Although a category is set, the failed set-up must leave F1 to reach the caller of get_key(),
// and the painted pattern shows that not one cell was touched.
TEST_F(HelpTest, WithoutAFileF1IsAnOrdinaryKeyAndShowHelpDoesNothing) {
    ASSERT_FALSE(set_up());
    paint_pattern();
    const pc::TextFrame before = frame();
    kit_->set_help_category(12);
    type({key::kF1});
    EXPECT_EQ(kit_->get_key(), key::kF1);
    kit_->show_help();
    EXPECT_EQ(kit_->open_window_count(), 0);
    EXPECT_EQ(frame().cells, before.cells);
    EXPECT_EQ(pre_help_calls, 0);
}

TEST_F(HelpTest, F1ShowsTheFirstPageAndEscPutsEverythingBack) {
    write("VRLNDPC.HLP", ::test::help_file_bytes(example()));
    ASSERT_TRUE(set_up());
    paint_pattern();
    kit_->set_cursor({5, 7});
    kit_->hide_cursor();
    const pc::TextFrame before = frame();
    kit_->set_help_category(12);
    // get_key() waits three times: before F1 (seen[0]), inside help (seen[1]) and after Esc has
    // closed it (seen[2]). F1 and Esc are used up on the way, and the caller gets just the x.
    type({key::kF1, key::kEsc, 'x'});
    EXPECT_EQ(kit_->get_key() & 0xFF, 'x');
    ASSERT_EQ(seen.size(), 3u);
    const pc::TextFrame& page = seen[1];
    // The title is centred on the top border: 80 columns less 8 characters leaves 72, half of
    // which is 36.
    EXPECT_EQ(cells(page, 0, 36, 8), "[ Help ]");
    EXPECT_EQ(page.at(0, 36).attr, 0x31);
    EXPECT_EQ(page.at(0, 0).ch, 0xC9) << "double border";
    EXPECT_EQ(page.at(0, 0).attr, 0x31);
    EXPECT_EQ(row(page, 1), "Main page one");
    EXPECT_EQ(page.at(1, 1).attr, 0x3F) << "text attribute";
    EXPECT_EQ(page.at(1, 40).attr, 0x31) << "the empty interior";
    EXPECT_EQ(page.at(23, 1).attr, 0x31);
    EXPECT_EQ(cells(page, 24, 72, 4), "PgDn");
    EXPECT_EQ(page.at(24, 72).attr, 0x31);
    // The labels on the bottom border tell which way one can page, so the first of two pages has
    // PgDn but no PgUp.
    EXPECT_NE(cells(page, 24, 3, 4), "PgUp") << "no earlier page";
    EXPECT_FALSE(page.cursor_visible) << "no cross-reference on the page";
    EXPECT_EQ(pre_help_calls, 1);

    // Compared with the screen before F1, taken when the cursor had already been moved and hidden.
    // Both the position and the hidden state have to survive help's own use of the cursor.
    const pc::TextFrame after = seen[2];
    EXPECT_EQ(after.cells, before.cells);
    EXPECT_EQ(kit_->cursor(), (CursorPos{5, 7}));
    EXPECT_TRUE(kit_->cursor_hidden());
    EXPECT_EQ(kit_->help_category(), 12);
    EXPECT_EQ(kit_->open_window_count(), 0);
}

// The first PgUp and the second PgDn run into the ends. They redraw the same page, so the whole
// frames are equal, labels included.
TEST_F(HelpTest, PagingRereadsTheCategoryAndStopsAtItsEnds) {
    run(example(), 12, {key::kPgUp, key::kPgDn, key::kPgDn, key::kPgUp, key::kEsc});
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(row(seen[0], 1), "Main page one");
    EXPECT_EQ(row(seen[1], 1), "Main page one") << "PgUp on the first page";
    EXPECT_EQ(seen[1].cells, seen[0].cells);
    EXPECT_EQ(row(seen[2], 1), "Pictures are described under Pictures.");
    EXPECT_EQ(cells(seen[2], 24, 3, 4), "PgUp");
    EXPECT_NE(cells(seen[2], 24, 72, 4), "PgDn") << "the last page";
    EXPECT_EQ(seen[3].cells, seen[2].cells) << "PgDn on the last page";
    EXPECT_EQ(row(seen[4], 1), "Main page one");
}

TEST_F(HelpTest, EnterFollowsTheSelectedCrossReference) {
    run(example(), 12, {key::kPgDn, key::kEnter, key::kEsc});
    ASSERT_EQ(seen.size(), 3u);
    const pc::TextFrame& page = seen[1];
    // The carets take up no columns: "Pictures are described under " is 29 characters in columns 1
    // to 29, so the reference fills 30 to 37 and the full stop stands at 38.
    EXPECT_EQ(cells(page, 1, 30, 8), "Pictures");
    for (int c = 30; c < 38; ++c)
        EXPECT_EQ(page.at(1, c).attr, 0x70) << c;
    EXPECT_EQ(page.at(1, 29).attr, 0x3F);
    EXPECT_EQ(page.at(1, 38).attr, 0x3F) << "the full stop after it";
    EXPECT_EQ(cursors[1], (CursorPos{1, 30})) << "the cursor on the selection";
    EXPECT_EQ(row(seen[2], 1), "Picture keys");
    EXPECT_EQ(kit_->help_category(), 12) << "following a reference changes no category";
}

// Set-up succeeds in each case and the file is deleted or replaced afterwards, which shows that it
// is read again when help opens. The beep sounds before the prompt when no category is defined or
// the file is gone, and after it when the category can't be found.
TEST_F(HelpTest, TheHelpsOwnMessagesWithTheBeepWhereEachBelongs) {
    struct Case {
        std::string name;
        std::string file; // empty: deleted after set-up
        uint16_t category;
        std::string message;
        bool beep_before_prompt;
    } cases[] = {
        {"no category", ::test::help_file_bytes(example()), 0, "No help category defined.", true},
        {"file gone", "", 12, "Help file not found:    C:\\VRLNDPC.HLP", true},
        {"no header", "*X\n" + ::test::help_file_bytes(example()).substr(3), 12,
         "Help category not found:   12", false},
        {"not in index", ::test::help_file_bytes(example()), 13, "Help category not found:   13",
         false},
    };
    for (const Case& c : cases) {
        forget();
        write("VRLNDPC.HLP", ::test::help_file_bytes(example()));
        ASSERT_TRUE(set_up());
        if (c.file.empty())
            fs::remove(root / "VRLNDPC.HLP");
        else
            write("VRLNDPC.HLP", c.file);
        paint_pattern();
        const pc::TextFrame before = frame();
        std::vector<std::string> prompt_at_beep;
        // The hook reads the screen at the moment of the tone. "Press a key to continue." is 24
        // characters from column 1 of row 2, so the text matches only if the prompt is already
        // there.
        feeder_.on_tone = [&] { prompt_at_beep.push_back(text(2, 1, 24)); };
        kit_->set_help_category(c.category);
        // PgDn stands for an arbitrary key: after a message it closes help instead of paging.
        type({key::kPgDn});
        kit_->show_help();
        ASSERT_EQ(seen.size(), 1u) << c.name;
        EXPECT_EQ(row(seen[0], 1), c.message) << c.name;
        EXPECT_EQ(seen[0].at(1, 1).attr, 0x3F) << c.name;
        EXPECT_EQ(row(seen[0], 2), "Press a key to continue.") << c.name;
        ASSERT_EQ(prompt_at_beep.size(), 1u) << c.name;
        EXPECT_EQ(prompt_at_beep[0] == "Press a key to continue.", !c.beep_before_prompt) << c.name;
        EXPECT_EQ(frame().cells, before.cells) << c.name << ": help closed after the key";
        // The hook refers to prompt_at_beep, which ends with this pass of the loop.
        feeder_.on_tone = nullptr;
    }
}

// The stack holds 11 and then 0 on top, and the current category is 0 as well. The search goes
// down past the 0 to 11, and showing it leaves the current category at 0.
TEST_F(HelpTest, CategoryZeroFallsBackToTheMostRecentlySavedNonZeroOne) {
    write("VRLNDPC.HLP", ::test::help_file_bytes(example()));
    ASSERT_TRUE(set_up());
    kit_->set_help_category(11);
    kit_->push_help_category();
    kit_->set_help_category(0);
    kit_->push_help_category(); // a saved 0 is passed over
    type({key::kEsc});
    kit_->show_help();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(row(seen[0], 1), "Picture keys");
    EXPECT_EQ(kit_->help_category(), 0);
}

// Pushing 1 to 17 drops the 1. The sixteen pops then give 17, 16 and so on down to 2, and the
// seventeenth finds nothing and leaves 2 in place.
TEST_F(HelpTest, TheStackHoldsSixteenAndADeeperPushLetsTheOldestGo) {
    for (uint16_t c = 1; c <= 17; ++c) {
        kit_->set_help_category(c);
        kit_->push_help_category();
    }
    kit_->set_help_category(0);
    EXPECT_EQ(kit_->effective_help_category(), 17);
    for (int i = 0; i < 16; ++i)
        kit_->pop_help_category();
    EXPECT_EQ(kit_->help_category(), 2) << "category 1 was let go";
    kit_->pop_help_category();
    EXPECT_EQ(kit_->help_category(), 2) << "an empty stack changes nothing";
}

// A doubled caret gives one caret as text and opens no reference, so the 17 characters of the
// first line keep the text attribute. The reference is spelt in small letters and still matches
// "Pictures", the earlier of two records that differ in case alone.
TEST_F(HelpTest, DoubledCaretsAndFirstMatchesOfNumberAndName) {
    ::test::HelpFileBytes file{"*I\n",
                               {{12, "Main menu", "Use ^^ for a caret\nSee ^pictures^ here\n*E\n"},
                                {11, "Pictures", "first\n*E\n"},
                                {11, "PICTURES", "second\n*E\n"}},
                               true};
    run(file, 12, {key::kUp, key::kEnter, key::kEsc});
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(row(seen[0], 1), "Use ^ for a caret");
    for (int c = 1; c <= 17; ++c)
        EXPECT_EQ(seen[0].at(1, c).attr, 0x3F) << "no cross-reference on the caret line";
    EXPECT_EQ(seen[0].at(2, 5).attr, 0x70);
    EXPECT_EQ(cursors[0], (CursorPos{2, 5})) << "the only cross-reference is selected";
    EXPECT_EQ(cursors[1], (CursorPos{2, 5})) << "Up with nothing above";
    EXPECT_EQ(row(seen[2], 1), "first") << "names differing in case: the first";

    forget();
    kit_->set_help_category(11);
    type({key::kEsc});
    kit_->show_help();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(row(seen[0], 1), "first") << "two records of one number: the first";
}

// Unlike a message at opening, this one doesn't end help: the space leads back to the page of
// category 12, where Esc is still needed to close it.
TEST_F(HelpTest, AnUnknownCrossReferenceIsReportedAndTheCategoryShownAgain) {
    ::test::HelpFileBytes file{
        "*I\n", {{12, "Main menu", "Go ^Nowhere^ now\n*P\nTwo\n*E\n"}}, true};
    std::vector<std::string> prompt_at_beep;
    feeder_.on_tone = [&] { prompt_at_beep.push_back(text(2, 1, 24)); };
    run(file, 12, {key::kEnter, ' ', key::kEsc});
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(row(seen[1], 1), "Help category not found:   Nowhere");
    EXPECT_EQ(row(seen[1], 2), "Press a key to continue.");
    ASSERT_EQ(prompt_at_beep.size(), 1u);
    EXPECT_EQ(prompt_at_beep[0], "Press a key to continue.") << "the beep after the prompt";
    EXPECT_EQ(row(seen[2], 1), "Go Nowhere now");
    EXPECT_EQ(cells(seen[2], 24, 72, 4), "PgDn");
}

// Left and Right stay within a line, while Up and Down go to the nearest line that has a reference
// and take the one closest in column.
TEST_F(HelpTest, ArrowsHomeAndEndMoveTheSelection) {
    ::test::HelpFileBytes file{
        "*I\n",
        {{12, "Main menu", "^Aa^ ^Bb^ ^Cc^\nx ^Dd^\n\n        ^Ee^ ^Ff^\n*E\n"},
         {1, "Aa", "*E\n"},
         {2, "Bb", "*E\n"},
         {3, "Cc", "*E\n"},
         {4, "Dd", "*E\n"},
         {5, "Ee", "*E\n"},
         {6, "Ff", "*E\n"}},
        true};
    write("VRLNDPC.HLP", ::test::help_file_bytes(file));
    // Selected references get 4Fh here, so they differ from the 70h of the others.
    ASSERT_TRUE(set_up("vrlndpc.hlp", 0x4F));
    kit_->set_help_category(12);
    type({key::kRight, key::kRight, key::kRight, key::kDown, key::kDown, key::kLeft, key::kUp,
          key::kUp, key::kEnd, key::kHome, key::kEsc});
    kit_->show_help();
    // Interior positions of Aa Bb Cc Dd Ee Ff, on screen one row and column further.
    const CursorPos at[] = {{1, 1}, {1, 4}, {1, 7}, {2, 3}, {4, 9}, {4, 12}};
    // Indexes into at[], one for each wait. The third Right stays on Cc and doesn't go on to Dd.
    // Down from Dd skips the blank third line and takes Ee, column 9 being closer to 3 than 12 is.
    // Left on Ee has nowhere to go. Up from Dd at column 3 picks Bb at 4 rather than Aa at 1.
    const int expected[] = {0, 1, 2, 2, 3, 4, 4, 3, 1, 5, 0};
    ASSERT_EQ(cursors.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const CursorPos want = at[expected[i]];
        EXPECT_EQ(cursors[i], want) << "after key " << i;
        EXPECT_EQ(seen[i].at(want.row, want.column).attr, 0x4F) << "after key " << i;
        for (const CursorPos& other : at) {
            if (!(other == want)) {
                EXPECT_EQ(seen[i].at(other.row, other.column).attr, 0x70) << "after key " << i;
            }
        }
    }
}

// The second opening uses show_help() directly, because run() would replace the Help with a new
// one. Going back from category 11 passes the second page and then the first page of category 12,
// seen in the earlier opening.
TEST_F(HelpTest, AltF1GoesBackThroughPagesOfEarlierOpenings) {
    run(example(), 12, {key::kPgDn, key::kEsc});
    forget();
    kit_->set_help_category(11);
    type({key::kAltF1, key::kAltF1, key::kAltF1, key::kPgUp, key::kEsc});
    kit_->show_help();
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(row(seen[0], 1), "Picture keys");
    EXPECT_EQ(row(seen[1], 1), "Pictures are described under Pictures.");
    // This is the second page of its category, yet no way to page up is offered after the jump
    // back.
    EXPECT_NE(cells(seen[1], 24, 3, 4), "PgUp") << "it counts as the first page now";
    EXPECT_EQ(row(seen[2], 1), "Main page one");
    EXPECT_EQ(seen[3].cells, seen[2].cells) << "nothing older";
    EXPECT_EQ(seen[4].cells, seen[2].cells) << "PgUp from the page Alt+F1 found";
}

TEST_F(HelpTest, ThePageHistoryHoldsTheLastSixteenPages) {
    std::string pages;
    for (int p = 0; p < 20; ++p)
        pages += (p ? "*P\npage " : "page ") + std::to_string(p) + "\n";
    // These keys are queued before run() adds the Esc, so the total is 19 + 16 + 1 = 36 waits.
    for (int n = 0; n < 19; ++n)
        feeder_.keys.push_back(key::kPgDn);
    for (int n = 0; n < 16; ++n)
        feeder_.keys.push_back(key::kAltF1);
    run({"*I\n", {{12, "Main menu", pages + "*E\n"}}, true}, 12, {key::kEsc});
    ASSERT_EQ(seen.size(), 36u);
    EXPECT_EQ(row(seen[19], 1), "page 19");
    EXPECT_EQ(row(seen[20], 1), "page 18");
    // Pages 4 to 19 are the sixteen kept, counting the one on screen. Entry 19 shows page 19, so
    // entry 34, fifteen steps back, shows page 4, and the sixteenth step changes nothing.
    EXPECT_EQ(row(seen[34], 1), "page 4") << "15 steps back: the ring holds 16 pages";
    EXPECT_EQ(row(seen[35], 1), "page 4") << "nothing older is kept";
}

TEST_F(HelpTest, WithoutMemoryForTheWindowHelpDoesNotOpen) {
    write("VRLNDPC.HLP", ::test::help_file_bytes(example()));
    ASSERT_TRUE(set_up());
    std::vector<pc::FarBlock> taken;
    // Takes the largest free block again and again until less than 16 bytes are left in one piece.
    // This comes after set_up(), so only the opening of the window meets the shortage.
    while (pc_->heap().largest_free_bytes() >= 16)
        taken.push_back(pc_->heap().allocate(pc_->heap().largest_free_bytes()));
    paint_pattern();
    const pc::TextFrame before = frame();
    kit_->set_help_category(12);
    kit_->show_help();
    EXPECT_EQ(frame().cells, before.cells);
    EXPECT_EQ(pre_help_calls, 0);
    EXPECT_EQ(kit_->open_window_count(), 0);
    EXPECT_TRUE(seen.empty()) << "no key was waited for";
}

TEST_F(HelpTest, F1InsideHelpDoesNothing) {
    write("VRLNDPC.HLP", ::test::help_file_bytes(example()));
    ASSERT_TRUE(set_up());
    kit_->set_help_category(12);
    // The second F1 is read by help itself and must neither open another window nor call the
    // pre-help hook again. The four waits are one before help, two inside and one after.
    type({key::kF1, key::kF1, key::kEsc, 'x'});
    EXPECT_EQ(kit_->get_key() & 0xFF, 'x');
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[2].cells, seen[1].cells);
    EXPECT_EQ(pre_help_calls, 1);
}

// Each file breaks a rule of the format or goes beyond what the window can hold. Help has to open,
// show what it can and close on a single Esc, with no window left open.
TEST_F(HelpTest, DamagedFilesShowWhatFits) {
    std::string long_page;
    for (int i = 1; i <= 30; ++i)
        long_page += "line " + std::to_string(i) + "\n";
    std::string many_refs;
    for (int i = 0; i < 20; ++i)
        many_refs += "^Main menu^ ^Main menu^\n";
    struct Case {
        std::string name;
        ::test::HelpFileBytes file;
        uint16_t category;
        std::vector<std::pair<int, std::string>> rows; // screen row, its text
        bool next_label;
    } cases[] = {
        {"long line",
         {"*I\n", {{12, "M", std::string(120, 'a') + "b\nnext\n*E\n"}}, true},
         12,
         {{1, std::string(78, 'a')}, {2, "next"}},
         false},
        {"long page",
         {"*I\n", {{12, "M", long_page + "*P\nlast\n*E\n"}}, true},
         12,
         {{1, "line 1"}, {23, "line 23"}},
         true},
        {"unclosed caret",
         {"*I\n", {{12, "M", "see ^Pictures\n*E\n"}}, true},
         12,
         {{1, "see ^Pictures"}},
         false},
        {"name without NUL",
         {"*I\n", {{12, std::string(26, 'N'), "named\n*E\n"}}, true},
         12,
         {{1, "named"}},
         false},
        {"offset past the end", {"*I\n", {{12, "M", "", 100000}}, true}, 12, {{1, ""}}, false},
        {"no terminator", {"*I\n", {{12, "M", "only\n"}}, false}, 12, {{1, "only"}}, false},
        {"single *E", {"*I\n", {{12, "M", "*E\n"}}, true}, 12, {{1, ""}}, false},
        {"CR LF lines",
         {"*I\r\n", {{12, "M", "one\r\ntwo\r\n*E\r\n"}}, true},
         12,
         {{1, "one"}, {2, "two"}},
         false},
        {"no terminator, not found",
         {"*I\n", {{12, "M", "only\n"}}, false},
         99,
         {{1, "Help category not found:   99"}},
         false},
    };
    for (const Case& c : cases) {
        forget();
        run(c.file, c.category, {key::kEsc});
        ASSERT_EQ(seen.size(), 1u) << c.name;
        for (const auto& [r, want] : c.rows)
            EXPECT_EQ(row(seen[0], r), want) << c.name << " row " << r;
        EXPECT_EQ(cells(seen[0], 24, 72, 4) == "PgDn", c.next_label) << c.name;
        EXPECT_NE(cells(seen[0], 24, 3, 4), "PgUp") << c.name;
        EXPECT_EQ(kit_->open_window_count(), 0) << c.name;
    }
    // More than 32 cross-references: the rest are text.
    forget();
    // With two references to a line, the 31st and 32nd are on row 16 at columns 1 and 11, since
    // "Main menu" and a space take ten columns. The 33rd starts row 17 and is drawn with the text
    // attribute, out of reach of End.
    run({"*I\n", {{12, "Main menu", many_refs + "*E\n"}}, true}, 12, {key::kEnd, key::kEsc});
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].at(16, 1).attr, 0x70) << "the 31st";
    EXPECT_EQ(seen[0].at(16, 11).attr, 0x70) << "the 32nd";
    EXPECT_EQ(seen[0].at(17, 1).attr, 0x3F) << "the 33rd";
    EXPECT_EQ(cursors[1], (CursorPos{16, 11})) << "End reaches the 32nd";
}

// The literal is split after \x1B because a hex escape takes in all hex digits that follow, and
// the A would become part of it. The sequence ESC A 4Eh sets the attribute for the line without
// using a column.
TEST_F(HelpTest, ControlCharactersAndEscSequencesActAsInPrint) {
    ::test::HelpFileBytes file{"*I\n",
                               {{12, "Main menu",
                                 "a\tb ^Pictures^\n\x1B"
                                 "A\x4Ewarn ^Pictures^ after\n*E\n"},
                                {11, "Pictures", "*E\n"}},
                               true};
    run(file, 12, {key::kDown, key::kEsc});
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].at(1, 9).ch, 'b') << "the tab goes to column 8";
    // The tab moves from interior column 1 to 8, which is screen column 9 behind the border. The b
    // is there, a blank at 10 and the reference at 11.
    EXPECT_EQ(cursors[0], (CursorPos{1, 11}));
    EXPECT_EQ(row(seen[0], 2), "warn Pictures after");
    EXPECT_EQ(seen[0].at(2, 1).attr, 0x4E);
    EXPECT_EQ(seen[0].at(2, 6).attr, 0x70);
    EXPECT_EQ(seen[0].at(2, 15).attr, 0x4E) << "the line's own attribute after the reference";
    EXPECT_EQ(cursors[1], (CursorPos{2, 6})) << "the sequence takes no column";
}

TEST_F(HelpTest, TheWindowGoesWhereItIsPut) {
    write("VRLNDPC.HLP", ::test::help_file_bytes(example()));
    ASSERT_TRUE(set_up());
    // Replaces the full-screen position given by set_up(); it has to come before help is opened.
    help_->set_window(5, 10, 15, 60, BorderStyle::Single);
    kit_->set_help_category(12);
    type({key::kEsc});
    kit_->show_help();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].at(5, 10).ch, 0xDA);
    EXPECT_EQ(cells(seen[0], 6, 11, 13), "Main page one");
    // The window is 51 columns wide, so 51 - 8 = 43 columns remain beside the title. Half of that,
    // rounded down, is 21, and 10 + 21 = 31.
    EXPECT_EQ(cells(seen[0], 5, 31, 8), "[ Help ]");
}

// Runs help on a monochrome adapter. The base constructor has already built a PC with the usual
// adapter, so both PC and kit are replaced here, before set_up() makes a Help that depends on
// them.
class MonochromeHelpTest : public HelpTest {
protected:
    MonochromeHelpTest() {
        pc::PcConfig c = config(root);
        c.adapter = pc::Adapter::VgaMono;
        kit_.reset(); // before the PC it runs on
        // Clears the hook installed by HelpTest too, so it is set again below, this time without
        // recording cursors.
        feeder_ = {};
        pc_ = std::make_unique<pc::Pc>(c);
        pc_->attach_console(&feeder_);
        kit_ = std::make_unique<Kit>(*pc_);
        feeder_.on_key_wait = [this] { seen.push_back(frame()); };
    }
};

// The colours given to help stay the same and the screen shows what they turn into: 31h becomes
// normal 07h, 3Fh becomes bright 0Fh, and 70h stays as reverse video.
TEST_F(MonochromeHelpTest, TheColoursBecomeWhatAMonochromeDisplayShows) {
    run(example(), 12, {key::kPgDn, key::kEsc});
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].at(0, 36).attr, 0x07) << "border and title 31h";
    EXPECT_EQ(seen[0].at(1, 40).attr, 0x07) << "interior 31h";
    EXPECT_EQ(seen[0].at(1, 1).attr, 0x0F) << "text 3Fh";
    EXPECT_EQ(seen[1].at(1, 30).attr, 0x70) << "cross-reference 70h";
}

// Needs no Help at all: the category is kept by the kit and in the record of the active window,
// and one call has to update both.
TEST_F(HelpTest, SettingTheCategorySetsTheActiveWindowsToo) {
    kit_->open_window({0, 0, 24, 79, BorderStyle::Double, 0x71, 0x71});
    kit_->set_help_category(12);
    EXPECT_EQ(kit_->help_category(), 12);
    EXPECT_EQ(kit_->window_info(*kit_->active_window())->help_category, 12);
}

} // namespace
} // namespace kit::test
