// New Sequence and Edit Sequence through the viewer binary: the form cell for cell, the
// question, the bytes of the files written, and the chooser's messages.

#include "session.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <strings.h>

namespace {

namespace fs = std::filesystem;

// Where things are on the screen: the form's window at rows 7-17, columns 9-69, its
// interior from (8, 10); the question's window at rows 10-14, columns 17-61.
constexpr int kNameRow = 9, kNameColumn = 21;
// The name and the file spec start one column after their labels on the same row (11 + 9 + 1 = 21
// and 11 + 10 + 1 = 22). The description and the path start on the row under theirs, at column 14.
constexpr int kDescriptionRow = 11, kDescriptionColumn = 14;
constexpr int kSpecRow = 13, kSpecColumn = 22;
constexpr int kPathRow = 15, kPathColumn = 14;

// A record's 112 bytes, as the file holds them.
struct Record {
    // Brace initialisers follow this order, so the image path comes before the file spec, although
    // the form asks for the spec first. Numbers left out of an initialiser are 0.
    std::string filename, description, image_path, file_spec;
    int picture_count = 0, reserved_word = 0;
    uint32_t tail = 0;

    // Each replace overwrites as many bytes as it inserts, so the length stays 112. The strings
    // have 9, 41, 41 and 13 bytes including the terminator. A longer text would run into the next
    // field, so the texts must fit.
    std::string bytes() const {
        std::string b(112, '\0');
        b.replace(0, filename.size(), filename);
        b.replace(9, description.size(), description);
        b.replace(50, image_path.size(), image_path);
        b.replace(91, file_spec.size(), file_spec);
        // Writes the low n bytes of v, lowest first: 1234 (0x04D2) becomes D2 04, and -99 becomes
        // 9D FF through its unsigned form.
        auto le = [&](size_t at, uint32_t v, int n) {
            for (int i = 0; i < n; ++i)
                b[at + size_t(i)] = char(v >> (8 * i));
        };
        le(104, uint32_t(picture_count), 2);
        le(106, uint32_t(reserved_word), 2);
        le(108, tail, 4);
        return b;
    }
};

// Each test scripts whole runs of the viewer on one drive directory that lives as long as the
// fixture. Files put there before a run are what the viewer finds, and files left by one run are
// still there for the next.
class SequenceEditorTest : public ::testing::Test {
protected:
    // The session member is already built when this body runs, so drive() can be used here. Tests
    // about a missing directory have to remove it again.
    SequenceEditorTest() { fs::create_directories(drive() / "sequence"); }

    fs::path drive() const { return session.dir() / "c"; }
    // Every run is expected to end with status 3. The check does not stop the test, so the screens
    // are still returned and the error output is printed with the failure.
    test::SessionResult run(const std::string& script) {
        auto r = session.run(VORLINDE_BIN, {"--drive", "C=" + drive().string()}, script);
        EXPECT_EQ(r.status, 3) << r.err;
        return r;
    }
    // Needs the sequence directory to exist, since the stream does not create it. An existing file
    // of that name is replaced.
    void put(const std::string& name, const std::string& bytes) {
        std::ofstream(drive() / "sequence" / name, std::ios::binary) << bytes;
    }
    // The sequence files by their upper-case names (DOS does not see case), with their bytes.
    std::map<std::string, std::string> files() {
        std::map<std::string, std::string> out;
        std::error_code ignored;
        // With the error code, a missing directory gives an empty map instead of an exception.
        // Subdirectories are entries too, so they count in the size of the map.
        for (auto& e : fs::directory_iterator(drive() / "sequence", ignored)) {
            std::string name = e.path().filename().string();
            for (char& c : name)
                c = char(std::toupper(uint8_t(c)));
            out[name] = test::read_file(e.path());
        }
        return out;
    }
    // The text of a field on screen, without the blanks after it.
    static std::string field(const test::Screen& s, int row, int column, int width) {
        // For a field of blanks only, find_last_not_of gives npos, and npos + 1 wraps to 0, so the
        // result is the empty string.
        std::string t = s.text(row, column, width);
        return t.substr(0, t.find_last_not_of(' ') + 1);
    }
    // Puts position and visibility into one string, such as "9,21 shown", so that a single
    // comparison covers all three and a failure prints them together.
    static std::string cursor(const test::Screen& s) {
        return std::to_string(s.cursor_row) + "," + std::to_string(s.cursor_column) +
               (s.cursor_shown ? " shown" : " hidden");
    }

    test::Session session;
};

// Fills the fields in Tab order: name, description, spec, path. It ends in the path, the last
// field, which is where a plain Enter finishes the form.
const char* const kFill = "type WAVES\nkey Tab\ntype Sea waves\nkey Tab\ntype *.IFF\nkey Tab\n"
                          "type PICS\\WAVES\n";
const Record kWaves{"WAVES", "Sea waves", "PICS\\WAVES", "*.IFF"};

TEST_F(SequenceEditorTest, TheNewFormAsLaidOut) {
    auto r = run("key q\nscreen @\n");
    ASSERT_EQ(r.screens.size(), 1u);
    const test::Screen& s = r.screens[0];
    // The 61 columns are the corner, 16 cells of title, 43 of line and the other corner. The line
    // is appended in a loop because its character takes several bytes in UTF-8 and cannot be
    // repeated as a char.
    EXPECT_EQ(
        s.text(7, 9, 61), "┌┤ New Sequence ├" + [] {
            std::string line;
            for (int i = 0; i < 43; ++i)
                line += "─";
            return line;
        }() + "┐");
    EXPECT_EQ(s.text(17, 9, 3), "└──");
    // The two key hints take columns 12-29 and 52-66 of the bottom border, and the right corner
    // closes it at column 69.
    EXPECT_EQ(s.text(17, 12, 18), "┤ F10 = Finished ├");
    EXPECT_EQ(s.text(17, 52, 15), "┤ ESC = Abort ├");
    EXPECT_EQ(s.text(17, 69, 1), "┘");
    const std::pair<int, const char*> labels[] = {
        {9, "Filename:"}, {10, "Description:"}, {13, "File Spec:"}, {14, "Image Path:"}};
    for (auto [row, label] : labels) {
        EXPECT_EQ(s.text(row, 11, int(strlen(label))), label);
        EXPECT_EQ(s.attr(row, 11), 0x3Fu) << label;
    }
    // The field being edited has its own colour over its full width of 8, even while empty. The
    // cell right after it is back to the form's colour, which proves the width.
    for (int c = kNameColumn; c < kNameColumn + 8; ++c)
        EXPECT_EQ(s.attr(kNameRow, c), 0x71u) << "the field edited, column " << c;
    EXPECT_EQ(s.attr(kNameRow, kNameColumn + 8), 0x31u);
    // Row, first column and width of the fields that are not being edited. They look like the
    // form's interior.
    const int other[][3] = {{kDescriptionRow, kDescriptionColumn, 39},
                            {kSpecRow, kSpecColumn, 12},
                            {kPathRow, kPathColumn, 40}};
    for (auto [row, column, width] : other)
        for (int c = column; c < column + width; ++c)
            EXPECT_EQ(s.attr(row, c), 0x31u) << row << "," << c;
    EXPECT_EQ(s.attr(7, 9), 0x3Fu);
    EXPECT_EQ(s.attr(12, 40), 0x31u) << "the interior";
    // The shadow falls outside the window: row 18 is just under its last row, and column 70 just
    // right of its last column.
    EXPECT_EQ(s.attr(18, 11), 0x08u) << "the shadow";
    EXPECT_EQ(s.attr(10, 70), 0x08u) << "the shadow";
    EXPECT_EQ(cursor(s), "9,21 shown");
}

// Filename is at row 9 from column 21, File Spec at row 13 from column 22.
TEST_F(SequenceEditorTest, AClickMovesIntoTheFieldAtThatPlace) {
    // The first click lands in the empty File Spec, and the second on the L of WALK, since column
    // 23 is the third character from column 21. After the X is typed the cursor stands at column
    // 24.
    auto r = run("key q\ntype WALK\nclick 13 30\nscreen @\ntype AB\nclick 9 23\ntype X\n"
                 "screen @\nkey Esc\n");
    ASSERT_EQ(r.screens.size(), 2u) << r.err;
    // Past the end of a field's text: at its end.
    EXPECT_EQ(r.screens[0].cursor_row, 13);
    EXPECT_EQ(r.screens[0].cursor_column, 22);
    // The letters typed after the click show that the field took over the input, not just the
    // cursor.
    EXPECT_EQ(r.screens[1].text(13, 22, 3), "AB ");
    // Within it: at the character clicked.
    EXPECT_EQ(r.screens[1].cursor_row, 9);
    EXPECT_EQ(r.screens[1].cursor_column, 24);
    // These two checks hold whether the X is inserted before the L or typed over it: WA stays in
    // front and WALK is no longer whole.
    EXPECT_NE(r.screens[1].text(9, 21, 5), "WALK ");
    EXPECT_EQ(r.screens[1].text(9, 21, 2), "WA");
}

TEST_F(SequenceEditorTest, F10SavesAtOnceWithoutTheQuestion) {
    // The second screen is taken right after F10, with no key in between, so a question would show
    // up there in place of the menu.
    auto r = run(std::string("key q\n") + kFill + "screen @\nkey F10\nscreen @\n");
    ASSERT_EQ(r.screens.size(), 2u);
    EXPECT_EQ(field(r.screens[0], kPathRow, kPathColumn, 40), "PICS\\WAVES");
    EXPECT_EQ(r.screens[1].text(16, 8, 17), "│ New Sequence  │") << "back at the menu";
    // Comparing the whole map also proves that no other file was left in the directory.
    EXPECT_EQ(files(), (std::map<std::string, std::string>{{"WAVES.SEQ", kWaves.bytes()}}));
}

TEST_F(SequenceEditorTest, CtrlEnterOrEnterInTheLastFieldAsksAndEnterSaves) {
    for (const char* finish : {"key Ctrl+Enter\n", "key Enter\n"}) {
        // The drive outlasts a run, so the file saved in the first round would otherwise satisfy
        // the check of the second.
        fs::remove_all(drive() / "sequence");
        fs::create_directories(drive() / "sequence");
        auto r = run(std::string("key q\n") + kFill + finish + "screen @\nkey Enter\nscreen @\n");
        ASSERT_EQ(r.screens.size(), 2u);
        const test::Screen& q = r.screens[0];
        EXPECT_EQ(q.text(10, 17, 45), "┌───────────────────────────────────────────┐");
        EXPECT_EQ(q.text(12, 17, 45), "│      Is this information correct? Y       │") << finish;
        // The answer stands at column 53: the border at 17, six blanks, 28 characters of question
        // from 24 to 51 and one blank. It has its own colour, and the blank before it has the
        // window's.
        EXPECT_EQ(q.attr(12, 53), 0x3Eu);
        EXPECT_EQ(q.attr(12, 52), 0x1Fu);
        EXPECT_EQ(cursor(q), "12,53 shown") << "the cursor on the Y";
        EXPECT_EQ(q.attr(15, 20), 0x08u) << "the question's shadow";
        EXPECT_EQ(files(), (std::map<std::string, std::string>{{"WAVES.SEQ", kWaves.bytes()}}))
            << finish;
    }
}

TEST_F(SequenceEditorTest, NoBringsTheFormBackAsTypedAndEscThenSavesNothing) {
    // N and > are both answers other than Yes, and each has to bring the form back. The second
    // Ctrl+Enter is pressed in the Filename field, so it asks from there as well as from the last
    // field.
    auto r = run(std::string("key q\n") + kFill + "key Ctrl+Enter\nkey N\nscreen @\n" +
                 "key Ctrl+Enter\nkey >\nscreen @\nkey Esc\nscreen @\n");
    ASSERT_EQ(r.screens.size(), 3u);
    for (int i = 0; i < 2; ++i) {
        const test::Screen& s = r.screens[size_t(i)];
        EXPECT_EQ(s.text(7, 10, 16), "┤ New Sequence ├") << i;
        EXPECT_EQ(field(s, kNameRow, kNameColumn, 8), "WAVES") << i;
        EXPECT_EQ(field(s, kDescriptionRow, kDescriptionColumn, 39), "Sea waves") << i;
        EXPECT_EQ(field(s, kSpecRow, kSpecColumn, 12), "*.IFF") << i;
        EXPECT_EQ(field(s, kPathRow, kPathColumn, 40), "PICS\\WAVES") << i;
        // The form was left from the path the first time, yet it comes back with the cursor at the
        // start of the Filename field.
        EXPECT_EQ(cursor(s), "9,21 shown") << i;
    }
    EXPECT_EQ(r.screens[2].text(16, 8, 17), "│ New Sequence  │");
    EXPECT_TRUE(files().empty());
}

TEST_F(SequenceEditorTest, EachFieldRefusesWhatItsPictureRefuses) {
    // The typed texts mix allowed and refused characters. The name drops the dot, the backslash
    // and the star. The path drops the star and the question mark but keeps the backslash and the
    // dot. The spec takes wildcards.
    auto r = run("key q\ntype A.B\\C*\nkey Tab\nkey Tab\ntype *.*\nkey Tab\ntype P*Q?\\R.S\n"
                 "screen @\nkey F10\n");
    ASSERT_EQ(r.screens.size(), 1u);
    EXPECT_EQ(field(r.screens[0], kNameRow, kNameColumn, 8), "ABC");
    EXPECT_EQ(field(r.screens[0], kSpecRow, kSpecColumn, 12), "*.*");
    EXPECT_EQ(field(r.screens[0], kPathRow, kPathColumn, 40), "PQ\\R.S");
    Record want{"ABC", "", "PQ\\R.S", "*.*"};
    EXPECT_EQ(files(), (std::map<std::string, std::string>{{"ABC.SEQ", want.bytes()}}))
        << "an empty description is allowed";
}

TEST_F(SequenceEditorTest, AnEmptyFileSpecKeepsTheFormOpenWithTheCursorInIt) {
    // F10 is pressed in the path, and the next text is typed without any Tab. It reaches the spec
    // only if the refused F10 moved the cursor there, and then the second F10 saves.
    auto r = run("key q\ntype EMPTY\nkey Tab\nkey Tab\nkey Tab\ntype PICS\nkey F10\nscreen @\n"
                 "type *.IFF\nkey F10\n");
    ASSERT_EQ(r.screens.size(), 1u);
    EXPECT_EQ(cursor(r.screens[0]), "13,22 shown");
    EXPECT_EQ(r.screens[0].attr(kSpecRow, kSpecColumn), 0x71u);
    Record want{"EMPTY", "", "PICS", "*.IFF"};
    EXPECT_EQ(files(), (std::map<std::string, std::string>{{"EMPTY.SEQ", want.bytes()}}));
}

TEST_F(SequenceEditorTest, EditKeepsWhatIsNotShownAndCutsACountOfFourDigits) {
    // Old bytes after a string's terminator stay behind a shorter text.
    Record seven{"SEVEN", "A long description", "PICS", "*.IFF", 7, -99, 0xDEADBEEF};
    std::string seven_bytes = seven.bytes();
    // Six bytes replace "A long", so the field holds "Short", its terminator and then the leftover
    // " description". Saving unchanged has to write these hidden bytes back.
    seven_bytes.replace(9, 6, std::string("Short\0", 6));
    Record four{"FOUR", "", "PICS", "*.*", 1234, 999, 0};
    put("SEVEN.SEQ", seven_bytes);
    put("FOUR.SEQ", four.bytes());
    // The list holds FOUR.SEQ, SEVEN.SEQ: Enter edits the first, Down Enter the second.
    auto r = run("key e\nkey Down\nkey Enter\nscreen @\nkey F10\nkey e\nkey Enter\nkey F10\n");
    ASSERT_EQ(r.screens.size(), 1u);
    const test::Screen& s = r.screens[0];
    EXPECT_EQ(s.text(7, 10, 17), "┤ Edit Sequence ├");
    EXPECT_EQ(field(s, kNameRow, kNameColumn, 8), "SEVEN");
    EXPECT_EQ(field(s, kDescriptionRow, kDescriptionColumn, 39), "Short");
    EXPECT_EQ(field(s, kSpecRow, kSpecColumn, 12), "*.IFF");
    EXPECT_EQ(field(s, kPathRow, kPathColumn, 40), "PICS");
    // The count keeps its first three digits, 1234 becoming 123, though the form does not show it.
    // Values of three characters, such as 7's reserved word -99 and the 999 here, come through
    // whole.
    Record cut = four;
    cut.picture_count = 123;
    EXPECT_EQ(files(), (std::map<std::string, std::string>{{"FOUR.SEQ", cut.bytes()},
                                                           {"SEVEN.SEQ", seven_bytes}}));
}

TEST_F(SequenceEditorTest, ANewFilenameWritesANewFileAndKeepsTheOld) {
    Record old{"OLD", "Kept", "PICS", "*.IFF", 7};
    put("OLD.SEQ", old.bytes());
    // The form opens in the Filename field, where Ctrl+U clears the old name before the new one is
    // typed.
    auto r = run("key e\nkey Enter\nkey Ctrl+U\ntype NEW\nkey F10\n");
    Record renamed = old;
    // Only the name differs, so the count of 7, which the form does not show, has to travel into
    // the new file.
    renamed.filename = "NEW";
    EXPECT_EQ(files(), (std::map<std::string, std::string>{{"NEW.SEQ", renamed.bytes()},
                                                           {"OLD.SEQ", old.bytes()}}));
}

TEST_F(SequenceEditorTest, TheChooserSaysWhyThereIsNothingToEditAndEscLeavesIt) {
    // The error box's row: the window is 3 rows high around the middle of the screen.
    auto message = [](const test::Screen& s) {
        std::string row = s.text(12, 0, 80);
        return row;
    };
    // Takes away the directory made by the constructor, so that the first message is the one about
    // the directory.
    fs::remove_all(drive() / "sequence");
    auto missing = run("key e\nscreen @\nkey Esc\nscreen @\n");
    ASSERT_EQ(missing.screens.size(), 2u);
    EXPECT_NE(message(missing.screens[0]).find("Sequence directory does not exist."),
              std::string::npos)
        << message(missing.screens[0]);
    EXPECT_EQ(missing.screens[1].text(16, 30, 17), "│ Edit Sequence │");

    // A directory whose name fits the sequence files makes the list empty only if the chooser
    // skips directories.
    fs::create_directories(drive() / "sequence" / "SUB.SEQ");
    auto empty = run("key e\nscreen @\nkey Esc\n");
    ASSERT_EQ(empty.screens.size(), 1u);
    EXPECT_NE(message(empty.screens[0]).find("Could not find any sequence files."),
              std::string::npos)
        << message(empty.screens[0]);

    put("ONE.SEQ", Record{"ONE", "", "PICS", "*.*"}.bytes());
    auto left = run("key e\nscreen @\nkey Esc\nscreen @\n");
    ASSERT_EQ(left.screens.size(), 2u);
    // The list's first row is screen row 11, with 29 columns from column 11.
    EXPECT_NE(left.screens[0].text(11, 11, 29).find("ONE.SEQ"), std::string::npos)
        << left.screens[0].text(11, 11, 29);
    EXPECT_EQ(left.screens[1].text(16, 30, 17), "│ Edit Sequence │") << "no message, no form";
    // The two entries are ONE.SEQ and the SUB.SEQ directory, which files() counts as well.
    EXPECT_EQ(files().size(), 2u) << "nothing written";
}

} // namespace
