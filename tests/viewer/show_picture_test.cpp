/*
 * Runs the viewer binary from key and mouse scripts and checks its screens and shots against
 * pictures made by the tests. A test first adds pictures to a scratch directory that stands for
 * drive C, then runs a script that opens one, then compares the shots pixel by pixel with
 * ilbmtoppm's decoding of the same file. That order matters, since the viewer reads the directory
 * while it runs and the comparison looks the picture up by name. Drive and shots share the session
 * directory, so a run that reuses a shot number writes to the same file.
 */
#include "pc/display.h"
#include "picture_files.h"
#include "session.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

namespace {

namespace fs = std::filesystem;

// Picture expects the file's palette as the DAC holds it; EgaDefault expects the standard colour
// of each pixel's index, whatever palette the file has.
enum class Colours { Picture, EgaDefault };

class ShowPictureTest : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(drive() / "PICTURE"); }
    fs::path drive() const { return session.dir() / "drive"; }

    // A picture in \PICTURE, and what netpbm makes of it.
    void add(const std::string& name, int width, int height) {
        pictures[name] = test::make_test_picture(width, height);
        fs::path file = drive() / "PICTURE" / name;
        test::write_ilbm(pictures[name], file);
        // Decoded from the written file rather than copied from memory, so the wanted pixels come
        // from a decoder that shares no code with the viewer.
        references[name] = test::decode_with_ilbmtoppm(file);
    }

    // Opens the picture whose name starts with `letter` and carries out `keys`.
    test::SessionResult show(char letter, const std::string& keys,
                             std::vector<std::string> extra = {}) {
        std::vector<std::string> args = {"--drive", "C=" + drive().string()};
        args.insert(args.end(), extra.begin(), extra.end());
        // "key s" opens the pick list, the letter moves the bar and Enter chooses, so pictures in
        // one test need different first letters. What follows in `keys` already goes to the open
        // picture.
        std::string script = std::string("key s\nkey ") + letter + "\nkey Enter\n" + keys;
        return session.run(VORLINDE_BIN, args, script);
    }

    fs::path shot(int n) const { return session.dir() / ("shot" + std::to_string(n) + ".png"); }
    // Ends in a newline so that it can be joined with other script lines.
    std::string shot_line(int n) const { return "shot " + shot(n).string() + "\n"; }

    // The display as it should show picture `name` from virtual pixel (x, y), with `rows`
    // of the picture loaded.
    void expect_view(const std::string& name, int n, int x, int y, int screen_width,
                     int screen_height, Colours colours, int rows = 1 << 30) {
        // at() throws for a name that was not added, where [] would quietly compare with an empty
        // picture.
        const test::TestPicture& p = pictures.at(name);
        const test::RgbImage& ref = references.at(name);
        test::RgbImage got = test::read_png(shot(n));
        // The loops below index the shot by the wanted screen size, so a shot in another mode has
        // to stop here.
        ASSERT_EQ(got.width, screen_width) << name;
        ASSERT_EQ(got.height, screen_height) << name;
        ASSERT_EQ(ref.width, p.width);
        int wrong = 0;
        for (int sy = 0; sy < screen_height; ++sy) {
            for (int sx = 0; sx < screen_width; ++sx) {
                int px = x + sx, py = y + sy;
                // Past the picture's edges or below the loaded rows the screen should show colour
                // 0. The default of 1 << 30 rows means no cut.
                bool inside = px < p.width && py < p.height && py < rows;
                int index = inside ? p.index(px, py) : 0;
                test::Rgb want;
                if (colours == Colours::EgaDefault) {
                    const pc::Rgb c = pc::kStandardColours[index];
                    want = {c.r, c.g, c.b};
                } else {
                    // Outside the picture the reference has no pixel to ask for, so the colour
                    // comes from palette entry 0.
                    test::Rgb c = inside ? ref.at(px, py) : p.palette[0];
                    // The DAC keeps fewer bits than the file's palette: 240 goes in and 243 comes
                    // out, so the reference takes the same path before the comparison.
                    want = {test::through_dac(c.r), test::through_dac(c.g), test::through_dac(c.b)};
                }
                // Counts each wrong pixel but describes the first three, or a view one pixel off
                // would print many thousands of messages.
                if (!(got.at(sx, sy) == want) && ++wrong <= 3)
                    ADD_FAILURE() << name << " shown from " << x << "," << y << ": pixel " << sx
                                  << "," << sy << " is " << int(got.at(sx, sy).r) << ","
                                  << int(got.at(sx, sy).g) << "," << int(got.at(sx, sy).b)
                                  << ", wanted " << int(want.r) << "," << int(want.g) << ","
                                  << int(want.b);
            }
        }
        EXPECT_EQ(wrong, 0) << name << " from " << x << "," << y;
    }

    // GoogleTest builds a new fixture for each test, so directory and maps are not shared between
    // tests; several runs within one test do share them.
    test::Session session;
    std::map<std::string, test::TestPicture> pictures;
    std::map<std::string, test::RgbImage> references;
};

TEST_F(ShowPictureTest, SmallPictureFitsAndTheArrowsLeaveTheViewAlone) {
    add("A.IFF", 320, 200);
    // The picture is exactly as large as the screen, so there is nowhere to pan and both shots
    // must show it from (0, 0).
    auto r = show('a', shot_line(0) + "screen @\nkey Right x3\nkey Down x3\n" + shot_line(1) +
                           "key Esc\nscreen @\n");
    // One entry for each "screen @" in the script; asserted because the lines below index into it.
    ASSERT_EQ(r.screens.size(), 2u) << r.err;
    EXPECT_EQ(r.screens[0].mode, "mode 0Dh");
    expect_view("A.IFF", 0, 0, 0, 320, 200, Colours::Picture);
    expect_view("A.IFF", 1, 0, 0, 320, 200, Colours::Picture);
    // Back in the menu, with the cursor hidden.
    EXPECT_EQ(r.screens[1].mode, "mode 03h");
    EXPECT_EQ(r.screens[1].text(11, 30, 17), "│ Show Picture  │");
    EXPECT_FALSE(r.screens[1].cursor_shown);
}

TEST_F(ShowPictureTest, ModeFollowsThePictureSize) {
    add("B.IFF", 640, 480);
    add("C.IFF", 640, 200);
    add("D.IFF", 640, 257);
    // One pixel wider than 640: this gives mode 10h even on the VGA, while 640 by 257 still gets
    // mode 12h.
    add("E.IFF", 641, 300);
    const struct {
        char letter;
        const char* adapter;
        const char* mode;
    } cases[] = {
        {'b', "vga", "mode 12h"}, {'b', "ega", "mode 10h"}, {'c', "vga", "mode 0Eh"},
        {'d', "vga", "mode 12h"}, {'d', "ega", "mode 10h"}, {'e', "vga", "mode 10h"},
    };
    for (const auto& c : cases) {
        auto r = show(c.letter, "screen @\n", {"--adapter", c.adapter});
        ASSERT_EQ(r.screens.size(), 1u) << c.letter;
        EXPECT_EQ(r.screens[0].mode, c.mode) << c.letter << " on " << c.adapter;
    }
    // With no adapter named, the 640 by 480 picture fills the screen in its own colours.
    auto r = show('b', shot_line(0));
    expect_view("B.IFF", 0, 0, 0, 640, 480, Colours::Picture);
}

TEST_F(ShowPictureTest, TallPictureOnTheEgaPansInStepsAndSlowSteps) {
    add("B.IFF", 640, 480);
    // Thirty steps down run past the end and stop at 480 - 350 = 130. Right does nothing, as the
    // picture is just 640 wide. Once a picture is open, s switches to steps of one pixel, so three
    // times Up gives 127.
    auto r = show(
        'b', "key Down x30\nkey Right x2\n" + shot_line(0) + "key s\nkey Up x3\n" + shot_line(1),
        {"--adapter", "ega"});
    expect_view("B.IFF", 0, 0, 130, 640, 350, Colours::EgaDefault);
    expect_view("B.IFF", 1, 0, 127, 640, 350, Colours::EgaDefault);
}

TEST_F(ShowPictureTest, WideAndLargePicturesUseTheVirtualScreen) {
    add("E.IFF", 641, 300);
    add("F.IFF", 752, 800);
    add("G.IFF", 1024, 600);
    add("H.IFF", 800, 300);
    show('e', "key Right\n" + shot_line(0));
    // A normal step to the right is 8 pixels, but a 641-wide picture has one pixel of travel, so x
    // stops at 1.
    expect_view("E.IFF", 0, 1, 0, 640, 350, Colours::Picture);
    // 697 rows are loaded of 800.
    show('f', "key Down x100\n" + shot_line(1));
    // The row limits in this test fit 65535 divided by the bytes in one row of a plane: 752 pixels
    // take 94 bytes, giving 697 rows; 1024 take 128, giving 511; 753 round up to 768, so 96 bytes
    // and 682 rows.
    expect_view("F.IFF", 1, 0, 697 - 350, 640, 350, Colours::Picture, 697);
    // 1024 x 511: the picture's rows from 511 on are never loaded.
    show('g', "key Down x100\nkey Right x100\n" + shot_line(2));
    expect_view("G.IFF", 2, 1024 - 640, 511 - 350, 640, 350, Colours::Picture, 511);
    // Widths that are not whole 16-pixel words still show straight, and the rows of a
    // 753-wide picture fit the planes without wrapping over the first ones.
    add("I.IFF", 1000, 400);
    // Counting 94 bytes a row for this width would allow 697 rows, but at the real 96 bytes these
    // need 66912 bytes, more than the 65536 of a plane.
    add("J.IFF", 753, 700);
    show('i', "key Down x100\nkey Right x100\n" + shot_line(4));
    expect_view("I.IFF", 4, 1000 - 640, 400 - 350, 640, 350, Colours::Picture);
    show('j', "key Down x200\nkey Right x100\n" + shot_line(5));
    expect_view("J.IFF", 5, 753 - 640, 682 - 350, 640, 350, Colours::Picture, 682);
    // The top of the same picture: rows wrapping past the end of the planes would have overwritten
    // what is shown here.
    show('j', shot_line(6));
    expect_view("J.IFF", 6, 0, 0, 640, 350, Colours::Picture, 682);
    // Wider than the screen but shorter: Down leaves y at 0.
    show('h', "key Down x3\nkey Right x2\nkey s\nkey Right\n" + shot_line(3));
    // Two steps of 8 and one slow step of 1 make 17. Screen rows 300 to 349 lie below the picture
    // and must be colour 0.
    expect_view("H.IFF", 3, 17, 0, 640, 350, Colours::Picture);
}

TEST_F(ShowPictureTest, GreyAndReversedPalettesOnTheVga) {
    add("A.IFF", 320, 200);
    // b turns to grey, i reverses and c returns to colour without undoing the reversal. Shot 0 is
    // therefore grey and reversed, shot 1 coloured and reversed, and shot 2 plain again after the
    // second i.
    auto r = show('a', "key b\nkey i\n" + shot_line(0) + "key c\n" + shot_line(1) + "key i\n" +
                           shot_line(2));
    const test::TestPicture& p = pictures.at("A.IFF");
    test::RgbImage grey = test::read_png(shot(0));
    test::RgbImage reversed = test::read_png(shot(1));
    ASSERT_EQ(grey.width, 320);
    ASSERT_EQ(reversed.width, 320);
    for (int x = 0; x < 64; ++x) {
        int index = p.index(x, 0);
        // Grey steps by 4 on the DAC's 0 to 63 scale, here reversed: index 0 gives 60, index 10
        // gives 20 and index 15 gives 0. The shift by 2 brings that to eight bits for through_dac.
        uint8_t level = test::through_dac(uint8_t(4 * (15 - index)) << 2);
        EXPECT_EQ(grey.at(x, 0), (test::Rgb{level, level, level})) << "colour " << index;
        test::Rgb c = p.palette[15 - index];
        EXPECT_EQ(reversed.at(x, 0), (test::Rgb{test::through_dac(c.r), test::through_dac(c.g),
                                                test::through_dac(c.b)}))
            << "colour " << index;
    }
    // Entry 0 in grey 60 (243 in eight bits) and entry 15 in grey 0.
    for (int x = 0; x < 64; ++x) {
        // Written as plain numbers so that this check does not depend on through_dac, which the
        // loop above uses for its wanted values.
        if (p.index(x, 0) == 0) {
            EXPECT_EQ(grey.at(x, 0), (test::Rgb{243, 243, 243})) << x;
        }
        if (p.index(x, 0) == 15) {
            EXPECT_EQ(grey.at(x, 0), (test::Rgb{0, 0, 0})) << x;
        }
    }
    expect_view("A.IFF", 2, 0, 0, 320, 200, Colours::Picture);
}

TEST_F(ShowPictureTest, PaletteKeysChangeNothingOnTheEgaAndHSwitchesToMode10h) {
    add("C.IFF", 640, 200);
    // b and i must leave shot 0 in the standard colours. After h the 200 rows stand in a 350-row
    // screen, and the rest is colour 0.
    auto r = show('c', "key b\nkey i\n" + shot_line(0) + "key h\nscreen @\n" + shot_line(1),
                  {"--adapter", "ega"});
    ASSERT_EQ(r.screens.size(), 1u);
    expect_view("C.IFF", 0, 0, 0, 640, 200, Colours::EgaDefault);
    EXPECT_EQ(r.screens[0].mode, "mode 10h");
    expect_view("C.IFF", 1, 0, 0, 640, 350, Colours::EgaDefault);
}

TEST_F(ShowPictureTest, HelpAndBackLeavesPicturePaletteAndPanAsTheyWere) {
    add("G.IFF", 1024, 600);
    show('g',
         "key Down x7\nkey s\nkey Right x5\nkey b\n" + shot_line(0) + "key F1\n" + shot_line(1));
    // Comparing the two shots with each other covers grey, pan position and picture at once, with
    // no need to work out the expected view.
    test::RgbImage before = test::read_png(shot(0)), after = test::read_png(shot(1));
    // Checked first so that two shots of some other size cannot pass merely by being equal.
    ASSERT_EQ(before.width, 640);
    EXPECT_TRUE(before.pixels == after.pixels);
}

TEST_F(ShowPictureTest, AFileThatIsNoPictureGivesTheErrorBox) {
    add("A.IFF", 320, 200);
    std::ofstream(drive() / "PICTURE" / "NOTES.TXT") << "not a picture\r\n";
    // The letter n reaches NOTES.TXT, so the list also offers files that are not pictures. The
    // Enter after the first dump closes the box and returns to the menu.
    auto r = show('n', "screen @\nkey Enter\nscreen @\n");
    ASSERT_EQ(r.screens.size(), 2u);
    EXPECT_EQ(r.screens[0].mode, "mode 03h");
    EXPECT_NE(r.raw_screens[0].find("File is not a valid IFF image."), std::string::npos);
    EXPECT_NE(r.raw_screens[0].find("[ Error ]"), std::string::npos);
    EXPECT_EQ(r.raw_screens[1].find("[ Error ]"), std::string::npos);
    EXPECT_EQ(r.screens[1].text(11, 30, 17), "│ Show Picture  │");
}

TEST_F(ShowPictureTest, PickListEntersDirectoriesAndGoesBack) {
    add("A.IFF", 320, 200);
    fs::create_directories(drive() / "PICTURE" / "SUB");
    test::write_ilbm(test::make_test_picture(320, 200), drive() / "PICTURE" / "SUB" / "Z.IFF");
    std::vector<std::string> args = {"--drive", "C=" + drive().string()};
    auto r = session.run(VORLINDE_BIN, args,
                         "key s\nscreen @\nkey Down\nkey Enter\nscreen @\n"
                         "key Enter\nscreen @\nkey Esc\nscreen @\n");
    ASSERT_EQ(r.screens.size(), 4u) << r.err;
    EXPECT_NE(r.raw_screens[0].find("C:\\PICTURE"), std::string::npos) << r.raw_screens[0];
    EXPECT_NE(r.raw_screens[0].find("<parent>\\"), std::string::npos);
    EXPECT_NE(r.raw_screens[0].find("SUB\\"), std::string::npos);
    EXPECT_NE(r.raw_screens[0].find("A.IFF"), std::string::npos);
    EXPECT_NE(r.raw_screens[1].find("C:\\PICTURE\\SUB"), std::string::npos) << r.raw_screens[1];
    EXPECT_NE(r.raw_screens[1].find("Z.IFF"), std::string::npos);
    EXPECT_NE(r.raw_screens[2].find("SUB\\"), std::string::npos) << r.raw_screens[2];
    EXPECT_EQ(r.raw_screens[3].find("<parent>"), std::string::npos);
    EXPECT_EQ(r.raw_screens[3].find("[ Error ]"), std::string::npos);
    EXPECT_EQ(r.screens[3].mode, "mode 03h");
}

// The list's entries start on screen row 11: <parent>\, A.IFF, B.IFF.
TEST_F(ShowPictureTest, AClickSelectsAnEntryAndASecondClickChoosesIt) {
    add("A.IFF", 320, 200);
    add("B.IFF", 640, 480);
    std::vector<std::string> args = {"--drive", "C=" + drive().string()};
    // A click gives row, then column. Row 13 is 11 + 2, the third entry, B.IFF; its 640 by 480
    // size is why the second click ends in mode 12h.
    auto r = session.run(VORLINDE_BIN, args,
                         "key s\nclick 13 15\nscreen @\nclick 13 15\nscreen @\nkey Esc\n"
                         "screen @\n");
    ASSERT_EQ(r.screens.size(), 3u) << r.err;
    EXPECT_EQ(r.screens[0].mode, "mode 03h");
    EXPECT_EQ(r.screens[0].text(13, 12, 5), "B.IFF");
    EXPECT_EQ(r.screens[0].attr(13, 20), 0x79u); // the bar
    EXPECT_EQ(r.screens[0].attr(12, 20), 0x17u);
    EXPECT_EQ(r.screens[1].mode, "mode 12h");
    // Back in the menu with the pointer shown again where it was.
    EXPECT_EQ(r.screens[2].mode, "mode 03h");
    // The pointer shows as its cell's attribute XORed with 77h: 71h becomes 06h.
    EXPECT_EQ(r.screens[2].attr(13, 15), 0x71u ^ 0x77u);
}

TEST_F(ShowPictureTest, DraggingPansByTheDraggedDistanceAndTheWheelPansDown) {
    add("G.IFF", 1024, 600); // mode 10h: a cell of the mouse is 8 by 14 pixels
    // The picture follows the mouse, so the view moves the other way: 10 cells left is 80 pixels
    // right, and 5 cells up is 70 pixels down.
    show('g', "drag 20 50 15 40\n" + shot_line(0) + "wheel down x2\n" + shot_line(1) +
                  "drag 0 0 24 79\n" + shot_line(2) + "drag 24 79 0 0\ndrag 24 79 0 0\n" +
                  shot_line(3));
    expect_view("G.IFF", 0, 80, 70, 640, 350, Colours::Picture, 511);
    expect_view("G.IFF", 1, 80, 110, 640, 350, Colours::Picture, 511); // two notches of 20
    // This drag is 79 cells by 24, or 632 by 336 pixels, more than the 80 and 110 there are to go
    // back, so the view stops at (0, 0).
    expect_view("G.IFF", 2, 0, 0, 640, 350, Colours::Picture, 511);
    // No further than the arrows go: 1024 - 640 across, 511 - 350 down.
    expect_view("G.IFF", 3, 384, 161, 640, 350, Colours::Picture, 511);
}

TEST_F(ShowPictureTest, ADriveWithoutPicturesSaysSo) {
    // A session of its own, because SetUp has already made a PICTURE directory on the fixture's
    // drive.
    test::Session bare;
    auto r = bare.run(VORLINDE_BIN, {"--drive", "C=" + bare.dir().string()},
                      "key s\nscreen @\nkey Enter\nscreen @\n");
    ASSERT_EQ(r.screens.size(), 2u) << r.err;
    EXPECT_NE(r.raw_screens[0].find("Cannot open the picture directory C:\\PICTURE."),
              std::string::npos)
        << r.raw_screens[0];
    EXPECT_EQ(r.raw_screens[1].find("[ Error ]"), std::string::npos);
    EXPECT_EQ(r.screens[1].text(11, 30, 17), "│ Show Picture  │");
}

// Show Picture on a floppy drive with no disk in it: the kit's window asks; Fail gives the
// program's own message, Retry after the disk key lists the pictures.
TEST_F(ShowPictureTest, AnEmptyFloppyDriveAsksAndThenSaysWhatFailed) {
    test::Session floppy;
    // Each disk holds a differently named file, so the list shows which disk was read.
    for (const char* disk : {"1", "2"}) {
        fs::create_directories(floppy.dir() / disk / "PICTURE");
        test::write_ilbm(test::make_test_picture(320, 200),
                         floppy.dir() / disk / "PICTURE" / (std::string("DISK") + disk + ".IFF"));
    }
    const std::vector<std::string> args = {"--drive", "A=" + (floppy.dir() / "1").string(),
                                           "--drive", "A=" + (floppy.dir() / "2").string(),
                                           "--drive", "C=" + floppy.dir().string(),
                                           "--cwd",   "A:\\"};
    auto failed = floppy.run(VORLINDE_BIN, args, "eject A\nkey s\nscreen @\nkey f\nscreen @\n");
    ASSERT_EQ(failed.screens.size(), 2u) << failed.err;
    EXPECT_NE(failed.raw_screens[0].find("Drive A: is not ready."), std::string::npos)
        << failed.raw_screens[0];
    EXPECT_NE(failed.raw_screens[0].find("Abort, Retry, Fail?"), std::string::npos);
    EXPECT_NE(failed.raw_screens[1].find("Cannot open the picture directory A:\\PICTURE."),
              std::string::npos)
        << failed.raw_screens[1];
    EXPECT_EQ(failed.raw_screens[1].find("not ready"), std::string::npos);

    // This is a new run with the first disk back in the drive, so it ejects again. The disk key
    // then puts in the second one, and DISK2.IFF in the list shows that Retry read the drive
    // afresh.
    auto retried = floppy.run(VORLINDE_BIN, args, "eject A\nkey s\ndisk A\nkey r\nscreen @\n");
    ASSERT_EQ(retried.screens.size(), 1u) << retried.err;
    EXPECT_NE(retried.raw_screens[0].find("DISK2.IFF"), std::string::npos)
        << retried.raw_screens[0];
    EXPECT_EQ(retried.raw_screens[0].find("not ready"), std::string::npos);
}

} // namespace
