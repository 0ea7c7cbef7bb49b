// Show Sequence through the vorlinde binary: the chooser, the question, the loading window
// and playback, looked at with screen dumps and shots.

#include "animate_files.h"
#include "help_bytes.h"
#include "picture_files.h"
#include "session.h"
#include "viewer/sequence/sequence.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

namespace fs = std::filesystem;

// Gives each test a drive with one sequence, DEMO, whose record names FRAMES as its picture
// directory. Tests fill FRAMES through add(), start playback through run(), and use shown() to
// turn a shot back into the number of the picture on screen.
class ShowSequenceTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(drive() / "SEQUENCE");
        fs::create_directories(drive() / "FRAMES");
        viewer::SequenceRecord record;
        viewer::set_field_text(record.filename, "DEMO");
        viewer::set_field_text(record.image_path, "FRAMES");
        auto bytes = viewer::encode_sequence(record);
        // Binary, so that no byte of the record is changed on the way out. The temporary stream
        // closes at the end of the statement, so the file is complete before a run starts.
        std::ofstream(drive() / "SEQUENCE" / "DEMO.SEQ", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    fs::path drive() const { return session.dir() / "drive"; }

    // Numbering starts at 0 on each call, so a test calls this once; a second call would rewrite
    // the same files and list their pictures twice. The index in `pictures` equals the seed, which
    // is what shown() relies on.
    void add(int count) {
        for (int i = 0; i < count; ++i) {
            test::FramePicture p;
            p.seed = i;
            char name[16];
            std::snprintf(name, sizeof name, "F%d.IFF", i);
            test::write_frame_picture(p, drive() / "FRAMES" / name);
            pictures.push_back(p);
        }
    }

    // Show Sequence, the only sequence chosen; then `keys`.
    test::SessionResult run(const std::string& keys, std::vector<std::string> extra = {}) {
        std::vector<std::string> args = {"--drive", "C=" + drive().string()};
        args.insert(args.end(), extra.begin(), extra.end());
        // The script in `keys` begins where choosing the sequence leads: at the question of how
        // many to display, or at a message if there is nothing to play.
        return session.run(VORLINDE_BIN, args, "key h\nkey Enter\n" + keys);
    }

    fs::path shot(int n) const { return session.dir() / ("shot" + std::to_string(n) + ".png"); }
    std::string shot_line(int n) const { return "shot " + shot(n).string() + "\n"; }

    // The picture (by seed) a shot shows, -1 for none. Every frame shows in the colours of
    // the first picture of the list.
    int shown(int n) const {
        test::RgbImage got = test::read_png(shot(n));
        if (got.width != 320 || got.height != 200)
            return -1;
        for (size_t k = 0; k < pictures.size(); ++k) {
            const test::FramePicture& p = pictures[k];
            bool same = true;
            for (int y = 0; y < 200 && same; y += 3)
                for (int x = 0; x < 320 && same; x += 5) {
                    // Pixel indices come from picture k but colours from picture 0, or a correct
                    // later frame would not be recognised.
                    auto c = pictures[0].colour(p.index(x, y));
                    test::Rgb want{test::through_dac(c[0]), test::through_dac(c[1]),
                                   test::through_dac(c[2])};
                    same = got.at(x, y) == want;
                }
            if (same)
                return int(k);
        }
        return -1;
    }

    // Searches the whole 80-column row, so the text's column does not matter.
    static bool row_has(const test::Screen& screen, int row, const std::string& text) {
        return screen.text(row, 0, 80).find(text) != std::string::npos;
    }

    test::Session session;
    std::vector<test::FramePicture> pictures;
};

TEST_F(ShowSequenceTest, ThreeOfFivePlayTheThirdSecondAndFirstPictures) {
    add(5);
    // Room for exactly 100 frames of 32000 bytes.
    auto r = run("screen @\ntype 3\nkey Enter\nwait 100\n" + shot_line(0) + "wait 800\n" +
                     shot_line(1) + "key Right\nwait 100\n" + shot_line(2) + "key Esc\nscreen @\n",
                 {"--xms", "3125"});
    ASSERT_EQ(r.screens.size(), 2u) << r.err;
    const test::Screen& question = r.screens[0];
    // The loading window (rows 10-20, columns 40-75) and the question (rows 8-16, 24-54).
    EXPECT_EQ(question.text(20, 75, 1), "┘") << "the loading window's border is single";
    EXPECT_TRUE(row_has(question, 10, "Space for 5 images.")) << question.raw;
    EXPECT_TRUE(row_has(question, 12, "Display how many?"));
    // The field comes up holding the largest count, and typing 3 replaces it.
    EXPECT_EQ(question.text(14, 38, 3), "5  ");
    EXPECT_EQ(question.attr(14, 38), 0x71u);
    EXPECT_EQ(question.text(8, 24, 1), "╔");
    // Playback runs backwards from the chosen count: pictures 2, 1, 0. The second appears after
    // the long wait, the third at once on Right.
    EXPECT_EQ(shown(0), 2);
    EXPECT_EQ(shown(1), 1);
    EXPECT_EQ(shown(2), 0);
    // Back at the menu, everything closed.
    const test::Screen& after = r.screens[1];
    EXPECT_EQ(after.mode, "mode 03h");
    EXPECT_EQ(after.text(11, 53, 17), "│ Show Sequence │");
    // The cell that held the window's bottom right corner is blank again.
    EXPECT_EQ(after.text(20, 75, 1), " ") << "no loading window";
    EXPECT_FALSE(after.cursor_shown);
}

TEST_F(ShowSequenceTest, F1ShowsPlaybackHelpAndTheNextFrameComesBackInItsColours) {
    add(4);
    // Two topics, so that finding "Playback help" shows that F1 picked the one for playback and
    // not the menu's.
    std::ofstream(drive() / "VRLNDPC.HLP", std::ios::binary) << test::help_file_bytes(
        {"*I test\n",
         {{12, "Menu", "Menu help\n*E\n"}, {9, "Playback", "Playback help\n*E\n"}},
         true});
    // Frame 0 is the fourth picture; F1 during it, help left at once: frame 1 follows.
    auto r = run("type 4\nkey Enter\nwait 100\n" + shot_line(0) +
                 "key F1\nscreen @\nkey Esc\nwait 100\n" + shot_line(1) + "key b\nwait 300\n" +
                 "key F1\nkey Esc\nwait 100\n" + shot_line(2) + "key q\nscreen @\n");
    ASSERT_EQ(r.screens.size(), 2u) << r.err;
    EXPECT_EQ(r.screens[0].mode, "mode 03h");
    EXPECT_NE(r.screens[0].raw.find("Playback help"), std::string::npos) << r.screens[0].raw;
    EXPECT_EQ(shown(0), 3);
    EXPECT_EQ(shown(1), 2);
    // Grey stays grey through help: frame 2 is not in the picture's colours.
    EXPECT_EQ(shown(2), -1);
    test::RgbImage grey = test::read_png(shot(2));
    ASSERT_EQ(grey.width, 320);
    // A result of -1 could also mean a wrong picture, so equal red, green and blue at one pixel
    // confirm the grey.
    EXPECT_EQ(grey.at(0, 0).r, grey.at(0, 0).g);
    EXPECT_EQ(grey.at(0, 0).g, grey.at(0, 0).b);
    EXPECT_EQ(r.screens[1].mode, "mode 03h");
    EXPECT_EQ(r.screens[1].text(11, 53, 17), "│ Show Sequence │");
}

TEST_F(ShowSequenceTest, WithRoomForNoneEveryCountIsRefusedAndEscLeaves) {
    add(3);
    // 31 Kb is 31744 bytes, just short of one frame of 32000. Both 1 and 0 are refused and the
    // question stays open, which the first two dumps show.
    auto r = run("type 1\nkey Enter\nscreen @\ntype 0\nkey Enter\nscreen @\nkey Esc\nscreen @\n",
                 {"--xms", "31"});
    ASSERT_EQ(r.screens.size(), 3u) << r.err;
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(row_has(r.screens[i], 10, "Space for 0 images.")) << r.screens[i].raw;
        EXPECT_TRUE(row_has(r.screens[i], 12, "Display how many?")) << i;
        EXPECT_EQ(r.screens[i].mode, "mode 03h") << i;
    }
    EXPECT_EQ(r.screens[2].text(20, 75, 1), " ") << "both windows closed";
    EXPECT_FALSE(row_has(r.screens[2], 12, "Display how many?"));
    EXPECT_EQ(r.screens[2].text(11, 53, 17), "│ Show Sequence │");
}

TEST_F(ShowSequenceTest, AnEmptyPictureDirectoryAndAMissingOneSayNoFiles) {
    // Nothing was added, so FRAMES exists but is empty, and there is one message to dismiss.
    auto r = run("screen @\nkey Enter\n");
    ASSERT_EQ(r.screens.size(), 1u) << r.err;
    EXPECT_NE(r.screens[0].raw.find("No files found in sequence."), std::string::npos)
        << r.screens[0].raw;
    fs::remove_all(drive() / "FRAMES");
    // With the directory gone two messages follow each other, each closed with Enter: first the
    // missing directory, then the lack of files.
    r = run("screen @\nkey Enter\nscreen @\nkey Enter\n");
    ASSERT_EQ(r.screens.size(), 2u) << r.err;
    EXPECT_NE(r.screens[0].raw.find("Could not find picture directory."), std::string::npos);
    EXPECT_NE(r.screens[1].raw.find("No files found in sequence."), std::string::npos);
}

TEST_F(ShowSequenceTest, WithoutXmsTheMenuSaysSo) {
    add(1);
    // Calls the session directly because run() would press Enter after h, and here the message is
    // already up at that point.
    auto r = session.run(VORLINDE_BIN, {"--drive", "C=" + drive().string(), "--xms", "none"},
                         "key h\nscreen @\n");
    ASSERT_EQ(r.screens.size(), 1u) << r.err;
    EXPECT_NE(r.screens[0].raw.find("No XMS memory available."), std::string::npos);
}

} // namespace
