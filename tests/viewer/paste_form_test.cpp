// The paste form through the viewer binary: its window, the resolution pick list and the
// keys it stuffs, F10, the texts kept between pastes, the refusals with their boxes, and the
// picture it writes.

#include "paste_pictures.h"
#include "session.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using namespace paste_test;

// Screen places of the fields: window at rows 4-15, columns 6-73.
constexpr int kNameRow = 6, kNameColumn = 8;
// X and Y stand on the same screen row as their image name: row k of the form is at kNameRow + k,
// so the four rows are 6 to 9.
constexpr int kXColumn = 61, kYColumn = 67;
constexpr int kDestinationRow = 12;
// Both fields share one row. The tests read the scale as 4 cells and the resolution as 16, columns
// 35 to 50.
constexpr int kSettingsRow = 14, kScaleColumn = 15, kResolutionColumn = 35;

// The texts for one filling of the form, with defaults that make a valid paste once a name is
// given.
struct Input {
    // An empty string types nothing into its field; fill() only tabs past it.
    std::array<std::string, 4> names, x, y;
    std::string destination = "PICS\\OUT.IFF";
    std::string scale = "2";
    // Index 0 is 320 x 200, 1 is 320 x 256, 4 is 640 x 350 and 5 is 640 x 480.
    int resolution = 4; // an index of the pick list, or -1 to type `typed` after Esc
    std::string typed;
};

// Fills the form from its first field, forward, and leaves the cursor back on it.
std::string fill(const Input& in) {
    std::string s;
    // Appends one script line, or none for an empty text, so the field then keeps whatever it
    // already holds.
    auto type = [&](const std::string& text) {
        if (!text.empty())
            s += "type " + text + "\n";
    };
    // Three fields in each of four rows: twelve Tabs lead from the first name to the destination.
    for (int k = 0; k < 4; ++k) {
        type(in.names[k]);
        s += "key Tab\n";
        type(in.x[k]);
        s += "key Tab\n";
        type(in.y[k]);
        s += "key Tab\n";
    }
    type(in.destination);
    s += "key Tab\n";
    type(in.scale);
    s += "key Tab\n"; // into the resolution field: the pick list
    // The list opens on its own when the field is entered, so the next key goes to the list and
    // not to the field. Index 0 needs no Down, as the bar starts on the first item.
    if (in.resolution >= 0) {
        if (in.resolution > 0)
            s += "key Down x" + std::to_string(in.resolution) + "\n";
        s += "key Enter\n"; // typed in, then Tab: round to the first field
    } else {
        // Esc closes the list and leaves the cursor in the field, where text can be typed; the Tab
        // then goes round to the first field, as Enter does in the other branch.
        s += "key Esc\n";
        type(in.typed);
        s += "key Tab\n";
    }
    return s;
}

// Runs the viewer on a key script with the session's directory as drive C:, then checks the dumped
// screens and the files on the host. The directory outlives a single run, so a test that runs the
// viewer several times finds the files of the run before.
class PasteFormTest : public ::testing::Test {
protected:
    PasteFormTest() {
        fs::create_directories(session.dir() / "PICS");
        // The sources are kept as members so that tests can compose the expected picture from
        // them, even after a paste has replaced the file.
        a_ = picture(200, 100, 1);
        b_ = picture(120, 80, 6);
        put("A.IFF", make_source(a_));
        put("B.IFF", make_source(b_));
    }
    static Source picture(std::uint16_t width, std::uint16_t height, unsigned seed) {
        Source s;
        s.width = width;
        s.height = height;
        s.cmap = distinct_palette(int(seed));
        // With seed 1 the pixel at (4, 2) is 2 + 6 + 1 = 9. The halved x makes pixels equal in
        // pairs, so rows hold short runs.
        s.pixel = [seed](int x, int y) { return unsigned(x / 2 + y * 3 + seed) % 16; };
        return s;
    }
    void put(const std::string& name, const Bytes& bytes) {
        write_file(session.dir() / "PICS" / name, bytes);
    }
    fs::path pics(const std::string& name) const { return session.dir() / "PICS" / name; }
    // The script's screen lines give the entries of screens and raw_screens in order. The binary
    // can be replaced by a wrapper that starts the viewer under other conditions.
    test::SessionResult run(const std::string& script, const std::string& binary = VORLINDE_BIN) {
        return session.run(binary, {"--drive", "C=" + session.dir().string()}, script);
    }
    static std::string field(const test::Screen& s, int row, int column, int width) {
        return s.text(row, column, width);
    }
    // Fills up with blanks to the width of a field, so a comparison also proves that nothing of an
    // older text remains behind it. A text longer than the width is cut.
    static std::string padded(std::string text, std::size_t width) {
        text.resize(width, ' ');
        return text;
    }

    test::Session session;
    Source a_, b_;
};

TEST_F(PasteFormTest, TheFormAsItOpens) {
    auto r = run("key p\nscreen @\nkey Esc\nscreen @\n");
    // The checks below index into screens, so a run that ended early must stop the test here;
    // r.err then shows why.
    ASSERT_EQ(r.screens.size(), 2u) << r.err;
    const test::Screen& s = r.screens[0];
    // Centred in the 68 columns of the window: (68 - 15) / 2 is 26 rounded down, and 6 + 26 = 32.
    EXPECT_EQ(s.text(4, 32, 15), " Image Pasting ") << s.text(4, 6, 68);
    EXPECT_EQ(s.text(15, 6, 20), "└── F10 - Finished ─");
    EXPECT_EQ(s.text(5, 8, 12), "Image Names:");
    EXPECT_EQ(s.text(5, kXColumn, 2), "X:");
    EXPECT_EQ(s.text(5, kYColumn, 2), "Y:");
    EXPECT_EQ(s.text(11, 8, 23), "Destination Paste File:");
    EXPECT_EQ(s.text(kSettingsRow, 8, 6), "Scale:");
    EXPECT_EQ(s.text(kSettingsRow, 23, 11), "Resolution:");
    // The first name field is being edited; the others show in the field colour.
    EXPECT_EQ(s.cursor_row, kNameRow);
    EXPECT_EQ(s.cursor_column, kNameColumn);
    EXPECT_TRUE(s.cursor_shown);
    // The high digit of an attribute is the background and the low one the text colour: 0x71 is
    // blue on light grey, 0x31 blue on cyan.
    EXPECT_EQ(s.attr(kNameRow, kNameColumn), 0x71u);
    // The last of the field's 50 cells, column 57; the editing colour covers the whole field and
    // not just its text.
    EXPECT_EQ(s.attr(kNameRow, kNameColumn + 49), 0x71u);
    EXPECT_EQ(s.attr(kNameRow + 1, kNameColumn), 0x31u);
    // Row 16 is the one just below the window's bottom border.
    EXPECT_EQ(s.attr(16, 8), 0x08u) << "a shadow";
    // Esc leaves the form and writes nothing.
    EXPECT_EQ(r.raw_screens[1].find("Image Pasting"), std::string::npos);
    EXPECT_EQ(r.screens[1].attr(21, 33), 0x71u) << "the main menu's bar on Paste Image";
}

TEST_F(PasteFormTest, ThePickListPutsTheChosenTextInAndMovesOnTheWayTheCursorCame) {
    // The list is entered from both sides because the way in decides where the cursor goes after a
    // choice: from the first field with Shift+Tab it goes on to the scale, from the scale with Tab
    // it goes round to the first name.
    auto r = run("key p\n"
                 "key Shift+Tab\n" // backwards into the resolution field: the pick list
                 "screen @\n"
                 "key Esc\n" // the field is left to typing
                 "type abcdefghijklmnop\n"
                 "key Tab\n"       // round to the first field
                 "key Shift+Tab\n" // backwards in again
                 "key Down x4\nkey Enter\n"
                 "screen @\n" // 640 x 350 over the longer text, on to the scale field
                 "key Tab\n"  // forwards in
                 "key Down x5\nkey Enter\n"
                 "screen @\n"      // 640 x 480, on to the first field
                 "key Shift+Tab\n" // in once more, and out of the pick list with Esc
                 "key Esc\n"
                 "screen @\n");
    ASSERT_EQ(r.screens.size(), 4u) << r.err;
    const test::Screen& list = r.screens[0];
    EXPECT_EQ(list.text(16, 5, 19), "╔═════════════════╗");
    EXPECT_EQ(list.text(17, 6, 17), " 320 x 200       ");
    EXPECT_EQ(list.attr(17, 7), 0x70u) << "the bar on the first item";
    EXPECT_EQ(list.text(18, 6, 17), " 320 x 256       ");
    EXPECT_EQ(list.attr(18, 7), 0x17u);
    EXPECT_EQ(list.attr(16, 5), 0x1Fu);
    EXPECT_EQ(list.attr(23, 8), 0x08u) << "the pick list's shadow";

    // The field held 16 typed letters, its full width, before the choice. Nine characters and
    // seven blanks show that the choice replaced them and did not just overwrite the start.
    EXPECT_EQ(field(r.screens[1], kSettingsRow, kResolutionColumn, 16), padded("640 x 350", 16));
    EXPECT_EQ(r.screens[1].cursor_row, kSettingsRow);
    EXPECT_EQ(r.screens[1].cursor_column, kScaleColumn) << "back to the field before";
    EXPECT_EQ(r.screens[1].text(17, 6, 17).find("320 x 200"), std::string::npos)
        << "the pick list is closed";

    EXPECT_EQ(field(r.screens[2], kSettingsRow, kResolutionColumn, 16), padded("640 x 480", 16));
    EXPECT_EQ(r.screens[2].cursor_row, kNameRow);
    EXPECT_EQ(r.screens[2].cursor_column, kNameColumn) << "on to the next field, round";

    // Esc from the list changes nothing in the field: the text chosen before is still there.
    EXPECT_EQ(field(r.screens[3], kSettingsRow, kResolutionColumn, 16), padded("640 x 480", 16));
    EXPECT_EQ(r.screens[3].cursor_row, kSettingsRow);
    // Only the range is checked, columns 35 to 50, so the exact place within the text is left
    // open.
    EXPECT_GE(r.screens[3].cursor_column, kResolutionColumn) << "the cursor stays in the field";
    EXPECT_LT(r.screens[3].cursor_column, kResolutionColumn + 16);
}

TEST_F(PasteFormTest, TwoRowsMakeAPictureOfTwoSourcesAndTheTextsStayForTheNextPaste) {
    Input in;
    in.names = {"PICS\\A.IFF", "PICS\\B.IFF", "", ""};
    // Empty positions count as 0 and leading zeros are accepted: the second source goes to x = 0,
    // y = 3, as in the picture composed below.
    in.x = {"12", "", "", ""};
    in.y = {"3", "0003", "", ""};
    // Both pastes run in one script, since the kept texts and the kept size are checked within one
    // run of the viewer.
    auto r = run("key p\n" + fill(in) + "key F10\nscreen @\n" +
                 // Again, the resolution typed without blanks: the size stays 640 x 350.
                 "key p\nscreen @\nkey Shift+Tab\nkey Esc\nkey Home\nkey Ctrl+U\n"
                 "type 640x480\nkey F10\nscreen @\n");
    ASSERT_EQ(r.screens.size(), 3u) << r.err;
    EXPECT_EQ(r.raw_screens[0].find("Image Pasting"), std::string::npos) << "the form is closed";
    Paste want{.width = 640, .height = 350, .scale = 2, .x = {12, 0, 0, 0}, .y = {3, 3, 0, 0}};
    auto expected = compose({make_source(a_), make_source(b_)}, want);
    ASSERT_TRUE(expected);
    // The file is read after the whole script, so these are the bytes the second paste leaves.
    // They equal the picture expected of the first because sources, positions, scale and size are
    // the same.
    EXPECT_EQ(read_file_bytes(pics("OUT.IFF")), *expected);

    const test::Screen& again = r.screens[1];
    EXPECT_EQ(field(again, kNameRow, kNameColumn, 50), padded("PICS\\A.IFF", 50));
    EXPECT_EQ(field(again, kNameRow + 1, kNameColumn, 50), padded("PICS\\B.IFF", 50));
    EXPECT_EQ(field(again, kNameRow, kXColumn, 4), "12  ");
    // The text comes back as typed, zeros included, and not as the number made from it.
    EXPECT_EQ(field(again, kNameRow + 1, kYColumn, 4), "0003");
    EXPECT_EQ(field(again, kSettingsRow, kResolutionColumn, 16), padded("640 x 350", 16));

    Picture second = read_picture(read_file_bytes(pics("OUT.IFF")));
    EXPECT_TRUE(second.read_ok);
    EXPECT_EQ(second.header.width, 640);
    // 350 and not 480: the text typed without blanks did not choose a new size.
    EXPECT_EQ(second.header.height, 350);
    EXPECT_EQ(second.pixels, read_picture(*expected).pixels);
}

TEST_F(PasteFormTest, F10AcceptsInEveryFieldAsCtrlEnterDoes) {
    Input in;
    in.names = {"PICS\\A.IFF", "", "", ""};
    // Each move starts from the first name, where fill() leaves the cursor. Going backwards enters
    // the resolution first and opens its list, so Esc has to close that before the next key can
    // reach the form.
    const char* moves[] = {"", // the first name
                           "key Tab\n",
                           "key Tab x2\n",
                           "key Tab x3\n",
                           "key Tab x12\n",                           // the destination
                           "key Shift+Tab\nkey Esc\nkey Shift+Tab\n", // the scale
                           "key Shift+Tab\nkey Esc\n"};               // the resolution
    for (const char* accept : {"key F10\n", "key Ctrl+Enter\n"})
        for (const char* move : moves) {
            // Without this the file of the run before would satisfy the check for a run that wrote
            // nothing.
            fs::remove(pics("OUT.IFF"));
            auto r = run("key p\n" + fill(in) + move + accept + "screen @\n");
            ASSERT_EQ(r.screens.size(), 1u) << r.err;
            EXPECT_TRUE(fs::exists(pics("OUT.IFF"))) << move << accept;
            EXPECT_EQ(r.raw_screens[0].find("Image Pasting"), std::string::npos) << move << accept;
        }
}

TEST_F(PasteFormTest, EachRefusalShowsItsBoxAndTheFormComesBackAsTyped) {
    put("TEXT.IFF", Bytes{'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c'});
    // Only the width matters for this refusal, so two rows are enough.
    put("WIDE.IFF", make_source(picture(2404, 2, 1)));
    Source five = picture(40, 4, 2);
    five.planes = 5;
    put("FIVE.IFF", make_source(five));
    Source masked = picture(40, 4, 3);
    masked.masking = 1;
    put("MASKED.IFF", make_source(masked));
    put("OUT.IFF", Bytes{'o', 'l', 'd'});
    struct Case {
        std::array<std::string, 4> names;
        std::string scale;
        int resolution;
        std::string message;
    };
    // The cases cover refusals of the form's own texts and those of the files. An empty scale gets
    // the same message as 0.
    const Case cases[] = {
        {{"", "", "", ""}, "2", 4, "Give at least one image name."},
        {{"PICS\\A.IFF", "", "PICS\\B.IFF", ""},
         "2",
         4,
         "Fill in the image names from the first row on, without empty rows."},
        {{"PICS\\A.IFF", "", "", ""}, "0", 4, "The scale must be 1 or more."},
        {{"PICS\\A.IFF", "", "", ""}, "", 4, "The scale must be 1 or more."},
        {{"PICS\\A.IFF", "", "", ""}, "2", -1, "Choose a resolution from the list."},
        {{"PICS\\A.IFF", "PICS\\GONE.IFF", "", ""},
         "2",
         4,
         "Cannot open the image \"PICS\\GONE.IFF\"."},
        {{"PICS\\TEXT.IFF", "", "", ""}, "2", 4, "\"PICS\\TEXT.IFF\" is not an IFF ILBM picture."},
        {{"PICS\\A.IFF", "PICS\\WIDE.IFF", "", ""},
         "2",
         4,
         "\"PICS\\WIDE.IFF\" is wider than 2400 pixels."},
        {{"PICS\\A.IFF", "PICS\\FIVE.IFF", "", ""},
         "2",
         4,
         "\"PICS\\FIVE.IFF\" has other planes or masking than the first image."},
        {{"PICS\\A.IFF", "PICS\\MASKED.IFF", "", ""},
         "2",
         4,
         "\"PICS\\MASKED.IFF\" has other planes or masking than the first image."},
    };
    for (const Case& c : cases) {
        Input in;
        in.names = c.names;
        in.scale = c.scale;
        in.resolution = c.resolution;
        // Used only by the case with resolution -1. No size has been chosen earlier in that run,
        // so this text is refused, whereas after a successful paste the earlier size stays in
        // force.
        in.typed = "640x480";
        // The first screen shows the box over the form; Space closes the box and the second screen
        // shows what the form has kept.
        auto r = run("key p\n" + fill(in) + "key F10\nscreen @\nkey Space\nscreen @\n");
        ASSERT_EQ(r.screens.size(), 2u) << c.message << r.err;
        EXPECT_NE(r.raw_screens[0].find("[ Error ]"), std::string::npos) << c.message;
        EXPECT_NE(r.raw_screens[0].find(c.message), std::string::npos) << c.message << "\n"
                                                                       << r.raw_screens[0];
        const test::Screen& back = r.screens[1];
        EXPECT_EQ(r.raw_screens[1].find("[ Error ]"), std::string::npos) << c.message;
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(field(back, kNameRow + k, kNameColumn, 50), padded(c.names[k], 50))
                << c.message;
        EXPECT_EQ(field(back, kSettingsRow, kScaleColumn, 4), padded(c.scale, 4)) << c.message;
        EXPECT_EQ(back.cursor_row, kNameRow) << c.message << ": the form runs again";
        // A refusal must also leave the destination alone, and since the file stays in place from
        // case to case, each one checks it again.
        EXPECT_EQ(read_file_bytes(pics("OUT.IFF")), (Bytes{'o', 'l', 'd'})) << c.message;
    }
}

TEST_F(PasteFormTest, ADestinationThatIsOneOfTheSourcesIsReadFirst) {
    Input in;
    in.names = {"PICS\\A.IFF", "PICS\\B.IFF", "", ""};
    in.destination = "pics\\b.iff";
    auto r = run("key p\n" + fill(in) + "key F10\nscreen @\n");
    ASSERT_EQ(r.screens.size(), 1u) << r.err;
    // No positions are typed, so both sources go to 0, 0, which is what the x and y left out here
    // stand for.
    Paste want{.width = 640, .height = 350, .scale = 2};
    // The sources are made anew from memory, as B.IFF on the disk is now the result. An empty
    // result from compose is unequal to any bytes, so it fails the check.
    EXPECT_EQ(read_file_bytes(pics("B.IFF")), compose({make_source(a_), make_source(b_)}, want));
    // On a host that tells upper from lower case, a second file could otherwise stand beside
    // B.IFF.
    EXPECT_FALSE(fs::exists(pics("b.iff"))) << "the file keeps its name";
}

TEST_F(PasteFormTest, AFullDiskShowsItsBoxAndKeepsTheOldDestination) {
    // The viewer on a host that lets no file grow past 16 KB (the screen dumps are smaller).
    const fs::path wrapper = session.dir() / "small_disk.sh";
    // ulimit -f counts blocks of 512 bytes, so 32 of them make 16384 bytes. The empty trap makes
    // the shell ignore the signal for too large a file, and the viewer inherits that through exec,
    // so its write fails and the viewer goes on. "$@" passes on the drive option from run().
    std::ofstream(wrapper) << "#!/bin/sh\ntrap '' XFSZ\nulimit -f 32\nexec '" << VORLINDE_BIN
                           << "' \"$@\"\n";
    // The stream above is a temporary and is closed at the end of its statement, so the script is
    // complete before it is made executable and run.
    fs::permissions(wrapper, fs::perms::owner_all);
    Source big = picture(640, 480, 1);
    big.pixel = [](int x, int y) { return unsigned((x * 7919 + y * 104729) >> 3) % 16; };
    // Written by the test itself, which the wrapper's limit does not touch.
    put("BIG.IFF", make_source(big));
    const Bytes old(2000, 0x42);
    put("OUT.IFF", old);
    Input in;
    in.names = {"PICS\\BIG.IFF", "", "", ""};
    in.scale = "1";
    in.resolution = 5;
    // Space closes the error box and Esc the form that comes back, so the viewer can go on to the
    // last screen.
    auto r = run("key p\n" + fill(in) + "key F10\nscreen @\nkey Space\nkey Esc\nscreen @\n",
                 wrapper.string());
    ASSERT_EQ(r.screens.size(), 2u) << r.err;
    EXPECT_NE(r.raw_screens[0].find("Cannot write the destination file; the disk may be full."),
              std::string::npos)
        << r.raw_screens[0];
    // The old file is below the limit and must come through whole, neither shortened nor partly
    // overwritten.
    EXPECT_EQ(read_file_bytes(pics("OUT.IFF")), old);
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(session.dir() / "PICS"))
        left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    // The full list shows that no unfinished output remains beside the old file. B.IFF sorts
    // before BIG.IFF because the dot comes before the letters.
    EXPECT_EQ(left, (std::vector<std::string>{"A.IFF", "B.IFF", "BIG.IFF", "OUT.IFF"}));
}

} // namespace
