/*
 * Runs the file picker over a small directory tree on drive C: and compares the path or error it
 * returns and the lists it draws. Keys are queued first, since pick_file does not return until a
 * choice, Esc or an error ends it. A hook reads the list and the title off the screen before each
 * key is taken, so the index of a recorded screen is the number of keys used before it. Tests
 * start from one common request and change the fields they are about. Errors found at the start
 * must come back without a window being opened.
 */
#include "tests/kit/kit_fixture.h"

#include "pc/dos/dos.h"
#include "pc/keycodes.h"

#include <filesystem>
#include <fstream>
#include <random>

namespace kit::test {
namespace {

using namespace pc::key;
namespace fs = std::filesystem;

// A host directory for drive C: made for one test and removed after it.
class TempDrive {
public:
    TempDrive() {
        std::random_device seed;
        // A random number in the name keeps test runs that share the temporary directory apart.
        root_ = fs::temp_directory_path() / ("kit_pick_" + std::to_string(seed()));
        fs::create_directories(root_);
    }
    ~TempDrive() {
        // With an error code remove_all reports failure instead of throwing, and an exception
        // leaving a destructor would end the program.
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    void file(const std::string& relative) {
        // Makes the directories on the way as well: picture/nature/deep/fern.iff brings nature and
        // deep into being.
        fs::create_directories((root_ / relative).parent_path());
        std::ofstream(root_ / relative) << "x";
    }
    void dir(const std::string& relative) { fs::create_directories(root_ / relative); }
    const fs::path& root() const { return root_; }

private:
    fs::path root_;
};

pc::PcConfig config_for(const TempDrive& drive) {
    pc::PcConfig config;
    config.time = pc::TimeMode::Machine;
    config.dos.drives.push_back({'C', {drive.root()}});
    config.dos.start_directory = "C:\\";
    return config;
}

// The drive is made before the PC that maps it.
struct PictureDrive {
    // Names are made out of order and in mixed case, so the sorted upper-case lists the tests
    // expect cannot come from the host's order or spelling.
    PictureDrive() {
        drive.file("picture/zebra.iff");
        drive.file("picture/Apple.IFF");
        drive.file("picture/moon.lbm");
        drive.file("picture/nature/leaf.iff");
        drive.file("picture/nature/deep/fern.iff");
        drive.dir("picture/art");
        drive.dir("picture/empty");
        drive.dir("sequence");
        drive.file("top.iff");
    }
    TempDrive drive;
};

// PictureDrive stands first among the bases so that the drive is complete when config_for reads
// its root, and is removed only after the machine is gone.
class FilePickTest : protected PictureDrive, public KitTest {
protected:
    FilePickTest() : KitTest(config_for(drive)) {}

    FilePickRequest picture_request() {
        FilePickRequest r;
        // Rows 10 to 20 and columns 10 to 40 include the border, which leaves 9 rows and 29
        // columns inside: rows 11 to 19, columns 11 to 39. record_screens reads by these numbers,
        // so a change here needs one there.
        r.window = {{10, 10, 20, 40, BorderStyle::Double, 0x1F, 0x17}, 0x79};
        // Counts the windows opened, which lets the error tests show that none was. The lambda
        // holds the fixture's address, so the request must not outlive the test.
        r.window.on_open = [this] {
            ++opened_;
            kit_->set_shadow(true);
        };
        r.pattern = "\\picture\\*.*";
        r.title_shows_path = true;
        r.list_directories = true;
        r.offer_parent = true;
        return r;
    }
    // The entries the list showed, read off the screen at each wait for a key.
    std::vector<std::vector<std::string>> shown_;
    std::vector<std::string> titles_;
    void record_screens() {
        feeder_.on_key_wait = [this] {
            std::vector<std::string> rows;
            for (int r = 11; r <= 19; ++r) {
                std::string row = text(r, 12, 28);
                // A blank row gives npos, and npos + 1 wraps to 0, so the whole row is erased and
                // then skipped.
                row.erase(row.find_last_not_of(' ') + 1);
                if (!row.empty())
                    rows.push_back(row);
            }
            shown_.push_back(rows);
            std::string title = text(10, 11, 29);
            // 0xCD is the double line of the border in code page 437. Taking it off both ends
            // leaves the title with the blank that stands on either side of it.
            auto a = title.find_first_not_of('\xCD'), b = title.find_last_not_of('\xCD');
            titles_.push_back(a == std::string::npos ? "" : title.substr(a, b - a + 1));
        };
    }
    int opened_ = 0;
};

using Rows = std::vector<std::string>;

TEST_F(FilePickTest, ListsParentDirectoriesThenFilesByNameUnderThePathTitle) {
    record_screens();
    type({kEsc});
    pick_file(*kit_, picture_request());
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0], (Rows{"<parent>\\", "ART\\", "EMPTY\\", "NATURE\\", "APPLE.IFF",
                               "MOON.LBM", "ZEBRA.IFF"}));
    EXPECT_EQ(titles_[0], " C:\\PICTURE ");
    EXPECT_EQ(opened_, 1);
}

TEST_F(FilePickTest, ChoosingAFileGivesItsFullPath) {
    // The bar starts on the parent entry, so four Downs pass it and the three directories and land
    // on APPLE.IFF.
    type({kDown, kDown, kDown, kDown, kEnter});
    auto path = pick_file(*kit_, picture_request());
    EXPECT_EQ(path, "C:\\PICTURE\\APPLE.IFF");
    EXPECT_EQ(kit_->last_error(), KitError::None);
    EXPECT_EQ(kit_->open_window_count(), 0);
}

TEST_F(FilePickTest, DirectoriesAndTheParentAreListedWithoutEndingTheList) {
    record_screens();
    // Into NATURE, into DEEP, back up twice (the bar lands on the directory left), then up
    // to the root, where no parent is offered.
    type({0x316E /* n */, kEnter, kDown, kEnter, kEnter, kHome, kEnter, kHome, kEnter, kEsc});
    auto path = pick_file(*kit_, picture_request());
    EXPECT_FALSE(path);
    EXPECT_EQ(kit_->last_error(), KitError::Escape);
    // One screen for each of the ten keys. Screen 2 is NATURE and 4 is DEEP; 5 is NATURE again
    // with the bar on DEEP, so Home is needed before Enter goes up. Screen 7 is PICTURE and 9 the
    // root.
    ASSERT_EQ(shown_.size(), 10u);
    EXPECT_EQ(shown_[2], (Rows{"<parent>\\", "DEEP\\", "LEAF.IFF"}));
    EXPECT_EQ(titles_[2], " C:\\PICTURE\\NATURE ");
    EXPECT_EQ(shown_[4], (Rows{"<parent>\\", "FERN.IFF"}));
    EXPECT_EQ(titles_[4], " C:\\PICTURE\\NATURE\\DEEP ");
    EXPECT_EQ(shown_[5], shown_[2]);
    EXPECT_EQ(shown_[7], shown_[0]);
    EXPECT_EQ(shown_[9], (Rows{"PICTURE\\", "SEQUENCE\\", "TOP.IFF"}));
    EXPECT_EQ(titles_[9], " C:\\ ");
    EXPECT_EQ(*pc_->dos().getcwd(), "C:\\") << "the DOS current directory stays";
}

TEST_F(FilePickTest, BarReturnsToTheDirectoryThatWasLeft) {
    // Into NATURE, back to its parent with the bar on NATURE, in again, then its last file.
    type({kDown, kDown, kDown, kEnter, kEnter, kEnter, kEnd, kEnter});
    auto path = pick_file(*kit_, picture_request());
    // The third Enter tells: with the bar on NATURE it goes back in, and End finds LEAF.IFF. Had
    // the bar been at the top, that Enter would have gone up to the root and End would have found
    // TOP.IFF.
    EXPECT_EQ(path, "C:\\PICTURE\\NATURE\\LEAF.IFF");
}

TEST_F(FilePickTest, EscReturnsNothingAndTheScreenAsItWas) {
    paint_pattern();
    auto before = dump(frame());
    type({kDown, kEsc});
    auto result = pick_file(*kit_, picture_request());
    EXPECT_FALSE(result);
    EXPECT_EQ(result.error(), KitError::Escape);
    EXPECT_EQ(kit_->last_error(), KitError::Escape);
    EXPECT_EQ(dump(frame()), before);
}

TEST_F(FilePickTest, WithoutTheOptionsOnlyMatchingFilesOfTheOneDirectory) {
    record_screens();
    type({kEsc});
    FilePickRequest r = picture_request();
    r.list_directories = false;
    r.offer_parent = false;
    // Without a leading backslash the pattern starts from the current directory, here the root. It
    // takes zebra.iff as well as Apple.IFF, so case does not matter.
    r.pattern = "picture\\*.IFF";
    pick_file(*kit_, r);
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0], (Rows{"APPLE.IFF", "ZEBRA.IFF"}));
}

TEST_F(FilePickTest, NoMatchingFileIsError24AndOpensNoWindow) {
    FilePickRequest r = picture_request();
    // The request still offers the parent, but that entry alone does not save a start where no
    // file matches.
    r.list_directories = false;
    r.pattern = "sequence\\*.SEQ";
    auto result = pick_file(*kit_, r);
    EXPECT_FALSE(result);
    EXPECT_EQ(result.error(), KitError::NoMatchingFile);
    EXPECT_EQ(kit_->last_error(), KitError::NoMatchingFile);
    EXPECT_EQ(opened_, 0);
    EXPECT_EQ(feeder_.key_waits, 0);
}

TEST_F(FilePickTest, AnEmptyDirectoryEnteredShowsOnlyTheWayBack) {
    record_screens();
    // The letter e moves the bar to EMPTY and Enter goes in. The bar is then on the parent, the
    // one entry there, and the next Enter leads back.
    type({0x1265 /* e */, kEnter, kEnter, kEsc});
    EXPECT_FALSE(pick_file(*kit_, picture_request()));
    ASSERT_EQ(shown_.size(), 4u);
    EXPECT_EQ(shown_[2], (Rows{"<parent>\\"}));
    EXPECT_EQ(shown_[3], shown_[0]);
    EXPECT_EQ(kit_->last_error(), KitError::Escape);
}

TEST_F(FilePickTest, AMissingDirectoryIsError26) {
    FilePickRequest r = picture_request();
    r.pattern = "\\nowhere\\*.*";
    auto result = pick_file(*kit_, r);
    EXPECT_FALSE(result);
    EXPECT_EQ(result.error(), KitError::DirectoryNotEntered);
    EXPECT_EQ(kit_->last_error(), KitError::DirectoryNotEntered);
    EXPECT_EQ(opened_, 0);
}

TEST_F(FilePickTest, ADirectoryThatVanishedIsError26WhenChosen) {
    type({kDown, kDown, kEnter});
    // The hook runs before a key is taken, so one key left means that the bar is on EMPTY and
    // Enter is about to be read. The directory goes after it was listed and before it is entered.
    feeder_.on_key_wait = [this] {
        if (feeder_.keys.size() == 1)
            fs::remove_all(drive.root() / "picture" / "empty");
    };
    auto result = pick_file(*kit_, picture_request());
    EXPECT_FALSE(result);
    EXPECT_EQ(result.error(), KitError::DirectoryNotEntered);
    EXPECT_EQ(kit_->last_error(), KitError::DirectoryNotEntered);
    EXPECT_EQ(kit_->open_window_count(), 0);
}

TEST_F(FilePickTest, APathTooLongForTheBorderKeepsItsEnd) {
    FilePickRequest r = picture_request();
    r.window.place.right = 25; // 14 interior columns
    r.pattern = "\\picture\\nature\\*.*";
    std::string title;
    feeder_.on_key_wait = [&] { title = text(10, 11, 14); };
    type({kEsc});
    pick_file(*kit_, r);
    // Of 14 columns two are blanks and three are dots, which leaves nine for the end of
    // C:\PICTURE\NATURE, namely RE\NATURE.
    EXPECT_EQ(title, " ...RE\\NATURE ");
}

// What a start on a picture drive counts its Down presses by: the list as first drawn, and
// the error pick_file gives without opening a window.
TEST_F(FilePickTest, EntriesAreTheFirstListAsDrawnOrItsError) {
    const struct {
        const char* pattern;
        bool list_directories;
        KitResult<std::vector<std::string>> entries;
    } cases[] = {
        {"\\picture\\*.*", true,
         Rows{"<parent>\\", "ART\\", "EMPTY\\", "NATURE\\", "APPLE.IFF", "MOON.LBM", "ZEBRA.IFF"}},
        {"\\picture\\nature\\*.*", true, Rows{"<parent>\\", "DEEP\\", "LEAF.IFF"}},
        {"\\*.*", true, Rows{"PICTURE\\", "SEQUENCE\\", "TOP.IFF"}},
        {"picture\\*.IFF", false, Rows{"<parent>\\", "APPLE.IFF", "ZEBRA.IFF"}},
        {"sequence\\*.SEQ", false, KitError::NoMatchingFile},
        {"\\nowhere\\*.*", true, KitError::DirectoryNotEntered},
    };
    for (const auto& c : cases) {
        FilePickRequest r = picture_request();
        r.pattern = c.pattern;
        r.list_directories = c.list_directories;
        // Asks for the list without the kit and before the picker runs. Tests that work out key
        // counts from it depend on both giving the same entries in the same order.
        auto entries = file_pick_entries(*pc_, r);
        shown_.clear();
        record_screens();
        // A failing start reads no key, so an Esc queued for it would be left over for the next
        // row.
        if (c.entries)
            type({kEsc});
        auto picked = pick_file(*kit_, r);
        if (c.entries) {
            EXPECT_EQ(entries, *c.entries) << c.pattern;
            ASSERT_EQ(shown_.size(), 1u) << c.pattern;
            EXPECT_EQ(shown_[0], *c.entries) << c.pattern;
        } else {
            EXPECT_EQ(entries.error(), c.entries.error()) << c.pattern;
            EXPECT_EQ(picked.error(), c.entries.error()) << c.pattern;
        }
    }
    // Four of the six rows give a list, and the two errors open nothing.
    EXPECT_EQ(opened_, 4);
}

TEST_F(FilePickTest, LetterJumpsToTheNextEntryStartingWithIt) {
    // The key is a lower-case m and the entry is in capitals, so the jump ignores case.
    type({0x326D /* m */, kEnter});
    EXPECT_EQ(pick_file(*kit_, picture_request()), "C:\\PICTURE\\MOON.LBM");
}

} // namespace
} // namespace kit::test
