// The loader in process: pictures on a drive, the question answered by the test, the
// frames seen during playback compared with the pictures, and the far heap and XMS free
// figures back where they started on every way out.

#include "animate_files.h"
#include "bad_sector.h"
#include "host/screen_dump.h"
#include "kit/kit.h"
#include "pc/keycodes.h"
#include "pc/pc.h"
#include "pc/program_exit.h"
#include "pc/vga/vga.h"
#include "pc/xms.h"
#include "viewer/sequence/animate.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Answers every wait for a key with Esc (error boxes), noting the screen, and the drive's
// question (the critical-error window) with `drive_answer`; in playback it
// switches to repeat, notes each new frame's planes and leaves after `playback_ms`.
class LoadConsole : public pc::Console {
public:
    // The screen at each wait for a key other than the drive's question. Tests count the error
    // boxes by it.
    std::vector<std::string> key_screens;
    // Zero answers the drive's question with Esc, like any other wait.
    char drive_answer = 0; // a letter of "Abort, Retry, Ignore, Fail?"
    std::vector<std::string> drive_screens;
    // Four planes one after another, plane_bytes each. Equal neighbours are stored once, but a
    // picture that comes back after another is stored again.
    std::vector<std::vector<uint8_t>> frames; // what each newly shown page held
    std::function<void(pc::Pc&)> during_playback;
    // 40 bytes x 200 lines for 320 x 200. A test in another mode must set this before loading, or
    // the frames compare wrongly with the pictures.
    uint32_t plane_bytes = 8000; // of each plane, what the display shows
    // Counted on the emulated machine's clock from the first idle call in a graphics mode.
    uint64_t playback_ms = 12000;

    // The emulated machine calls this while it waits, so the whole dialogue with the loader is
    // driven from here: a key wait is answered at once, other waits in text mode are passed over,
    // and those in a graphics mode are taken as playback.
    void idle(pc::Pc& pc, pc::Idle why, uint64_t) override {
        if (why == pc::Idle::KeyWait) {
            std::string screen = host::screen_dump(pc);
            // The window title tells the two kinds of wait apart. It has to be looked up before
            // the string is moved into one of the lists.
            const bool drive = screen.find("[ Drive ]") != std::string::npos;
            (drive ? drive_screens : key_screens).push_back(std::move(screen));
            // Ends the session at the eleventh screen, so a loader that asks again after each
            // answer cannot hang the test.
            if (key_screens.size() + drive_screens.size() > 10)
                throw pc::SessionEnd{3};
            pc.keyboard().push(drive && drive_answer ? pc::key_for_char(drive_answer)
                                                     : pc::key::kEsc);
            return;
        }
        if (pc.vga().text_mode())
            return;
        // The page is noted before the hook runs or a key is pushed, so the first frame is
        // recorded as playback first showed it.
        look(pc);
        uint64_t now = pc.clock().now_us();
        if (!started_) {
            started_ = now;
            if (during_playback)
                during_playback(pc);
            pc.keyboard().push(pc::key_for_char('r'));
        } else if (now - *started_ > playback_ms * 1000 && !left_ && pc.keyboard().empty()) {
            pc.keyboard().push(pc::key::kEsc);
            left_ = true;
        }
    }

private:
    void look(pc::Pc& pc) {
        auto g = pc.vga().geometry();
        // The start address counts in the CRTC's units; the shift turns it into a byte offset
        // within the 64 KB plane. A page near the end wraps to offset 0, as the mask in the copy
        // loop does too.
        uint32_t start = (g.start << g.address_shift) & 0xFFFF;
        // Copying the planes at every idle call would be slow; an unchanged generation means the
        // shown screen is the same.
        if (pc.vga().generation() == generation_)
            return;
        generation_ = pc.vga().generation();
        std::vector<uint8_t> planes;
        for (int p = 0; p < 4; ++p) {
            auto plane = pc.vga().plane(p);
            for (uint32_t i = 0; i < plane_bytes; ++i)
                planes.push_back(plane[(start + i) & 0xFFFF]);
        }
        // The generation can move without the pixels changing, so the contents decide whether this
        // is a new frame.
        if (frames.empty() || frames.back() != planes)
            frames.push_back(std::move(planes));
    }
    std::optional<uint64_t> started_;
    bool left_ = false;
    uint64_t generation_ = 0;
};

class LoaderTest : public ::testing::Test {
public: // the table of failures prepares its cases through it
    LoaderTest() {
        // Process id and test name keep tests that run at the same time out of each other's
        // directories; anything left from an earlier run is removed first.
        dir_ = fs::temp_directory_path() /
               ("animate_load_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "SEQ");
        fs::create_directories(dir_ / "IMAGES");
    }
    ~LoaderTest() override {
        // The blocks belong to the machine's heap and the kit refers to the machine, so they go
        // before pc_. The directory is its drive C: and goes last.
        filler_.reset();
        fillers_.clear();
        kit_.reset();
        pc_.reset();
        fs::remove_all(dir_);
    }

    // May be called again within a test: the kit is dropped first because it refers to the machine
    // that is about to be replaced. An empty xms_kb stands for a machine that may have no XMS, for
    // which the baseline is 0.
    void start(std::optional<uint32_t> xms_kb = 8192) {
        kit_.reset();
        pc::PcConfig config;
        config.time = pc::TimeMode::Machine;
        config.xms_kb = xms_kb;
        config.dos.drives.push_back({'C', {dir_}});
        pc_ = std::make_unique<pc::Pc>(config);
        pc_->attach_console(&console_);
        kit_.emplace(*pc_);
        display_.adapter = kit_->adapter_class();
        kit_->clear_screen(0x71);
        // The baselines are taken last, so what the kit and the cleared screen use is not counted
        // against the loader.
        heap_before_ = pc_->heap().free_bytes();
        xms_before_ = pc_->xms() ? pc_->xms()->query_free().largest : 0;
    }

    // Pictures NAME00.IFF, NAME01.IFF, ... in SEQ, seeds 0, 1, ...
    std::vector<std::string> add(int count, test::FramePicture picture = {}) {
        std::vector<std::string> names;
        for (int i = 0; i < count; ++i) {
            picture.seed = i;
            char name[16];
            std::snprintf(name, sizeof name, "P%02d.IFF", i);
            test::write_frame_picture(picture, dir_ / "SEQ" / name);
            // Pictures pile up over calls. An index into pictures_ equals the seed only if the
            // list was empty before, which is why tests that loop clear it.
            pictures_.push_back(picture);
            names.push_back(name);
        }
        return names;
    }

    // Runs the loader; the question is answered with `answer` (nothing: Esc).
    void load(const std::vector<std::string>& names, std::optional<uint16_t> answer) {
        viewer::SequenceContext c{*pc_, *kit_, display_, values_,
                                  [this] { kit_->set_shadow(true, 0x08); }};
        // The callback stands in for the user at the question. It saves the number offered and the
        // screen first, then runs at_question_, which can take memory away between the first
        // picture's check and the allocations that follow the answer.
        viewer::load_sequence(c, "SEQ", names, [&](uint16_t offered) {
            offered_ = offered;
            question_screen_ = host::screen_dump(*pc_);
            if (at_question_)
                at_question_();
            return answer;
        });
    }

    // Compares the largest free XMS block, so a leak that splits the free space shows as well. A
    // case that holds memory on purpose must correct heap_before_ or release it before this call.
    void expect_memory_back(const char* what) {
        EXPECT_EQ(pc_->heap().free_bytes(), heap_before_) << what << ": far heap";
        if (pc_->xms()) {
            EXPECT_EQ(pc_->xms()->query_free().largest, xms_before_) << what << ": XMS";
        }
        EXPECT_EQ(kit_->open_window_count(), 0) << what;
    }

    // The picture (by seed) a shown frame is, -1 for none.
    int which(const std::vector<uint8_t>& shown, const std::vector<test::FramePicture>& from) {
        for (size_t k = 0; k < from.size(); ++k) {
            // The two buffers have their own plane sizes, so plane p starts at p * plane_bytes in
            // one and p * plane in the other. Candidates must have at least plane_bytes per plane.
            // The first match wins.
            auto planes = test::frame_planes(from[k]);
            uint32_t plane = uint32_t(planes.size() / 4);
            bool same = true;
            for (int p = 0; p < 4 && same; ++p)
                same = std::equal(shown.begin() + p * console_.plane_bytes,
                                  shown.begin() + (p + 1) * console_.plane_bytes,
                                  planes.begin() + p * plane);
            if (same)
                return int(k);
        }
        return -1;
    }
    std::vector<int> shown_pictures(const std::vector<test::FramePicture>& from) {
        std::vector<int> out;
        for (const auto& f : console_.frames)
            out.push_back(which(f, from));
        return out;
    }

    static bool contains(const std::string& screen, const std::string& text) {
        return screen.find(text) != std::string::npos;
    }

    fs::path dir_;
    LoadConsole console_;
    std::unique_ptr<pc::Pc> pc_;
    std::optional<kit::Kit> kit_;
    viewer::DisplayState display_;
    viewer::SequenceValues values_;
    std::vector<test::FramePicture> pictures_;
    // Empty until the loader asks its question.
    std::optional<uint16_t> offered_;
    std::string question_screen_;
    std::function<void()> at_question_;
    // Set by start(); a case that keeps a block during the load sets it again.
    uint32_t heap_before_ = 0;
    uint16_t xms_before_ = 0;
    // What a case takes away from the program before or while it loads.
    pc::FarBlock filler_;
    std::vector<pc::FarBlock> fillers_;
    // XMS handles are plain numbers with no owner, so whoever fills this list must free them by
    // hand.
    std::vector<uint16_t> handles_;
};

TEST_F(LoaderTest, ThreeOfFiveAreTheThirdSecondAndFirstNames) {
    // 3125 * 1024 = 3,200,000 bytes, and a frame is 4 planes of 8000.
    start(3125); // room for exactly 100 frames of 32000 bytes
    auto names = add(5);
    load(names, 3);
    // The offer is the smaller of the space, 100, and the number of names, 5.
    ASSERT_EQ(offered_, 5);
    EXPECT_TRUE(contains(question_screen_, "Loading Sequence"));
    EXPECT_TRUE(contains(question_screen_, "Space for 100 images.")) << question_screen_;
    // The loading window's border is a single line while the question is asked.
    EXPECT_TRUE(contains(question_screen_, "┌")) << question_screen_;
    auto shown = shown_pictures(pictures_);
    // Repeat shows the frames again after the first round, so there may be more than three; only
    // the first round is compared. It starts with the last name loaded.
    ASSERT_GE(shown.size(), 3u);
    EXPECT_EQ(std::vector<int>(shown.begin(), shown.begin() + 3), (std::vector<int>{2, 1, 0}));
    // The streamed text is evaluated only when the expectation fails, and then the list has an
    // element 0.
    EXPECT_TRUE(console_.key_screens.empty()) << console_.key_screens[0];
    expect_memory_back("after playback");
    EXPECT_EQ(values_.frame_size, 32000u);
    EXPECT_EQ(values_.sequence_mode, viewer::kMode320x200);
}

TEST_F(LoaderTest, AboveTenFramesTheLastIsTheTitlePicture) {
    start();
    auto names = add(12);
    test::FramePicture title;
    title.seed = 12; // seeds 0-15 give different pictures
    test::write_frame_picture(title, dir_ / "IMAGES" / "TITLELVL.IFF");
    load(names, 12);
    // The title takes index 12, after the twelve numbered pictures. Index 11 is missing from the
    // expected order: the title fills the twelfth frame, so P11.IFF is not used.
    std::vector<test::FramePicture> candidates = pictures_;
    candidates.push_back(title);
    auto shown = shown_pictures(candidates);
    ASSERT_GE(shown.size(), 12u);
    EXPECT_EQ(std::vector<int>(shown.begin(), shown.begin() + 12),
              (std::vector<int>{10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 12}));
    expect_memory_back("after playback");
}

TEST_F(LoaderTest, TheBlockIsRoundedUpOnceForAllFrames) {
    start(2000);
    test::FramePicture picture;
    picture.width = 640;
    picture.height = 350;
    auto names = add(10, picture);
    // 80 bytes x 350 lines; four such planes make the 112000-byte frame.
    console_.plane_bytes = 28000;
    uint16_t free_during = 0;
    // The free figure has to be read while the sequence is still held, since it is back at its
    // start once load() returns.
    console_.during_playback = [&](pc::Pc& pc) { free_during = pc.xms()->query_free().largest; };
    load(names, 10);
    EXPECT_EQ(values_.frame_size, 112000u);
    // 10 x 112000 bytes are 1093.75 KB: 1094, not 10 x 110.
    EXPECT_EQ(free_during, 2000 - 1094);
    auto shown = shown_pictures(pictures_);
    ASSERT_GE(shown.size(), 10u);
    EXPECT_EQ(shown[0], 9);
    EXPECT_EQ(shown[9], 0);
    EXPECT_EQ(values_.sequence_mode, viewer::kMode640x350);
    expect_memory_back("after playback");
}

TEST_F(LoaderTest, ALargestBlockAbove32767KbGivesAPositiveSpace) {
    // 40000 does not fit in a signed 16-bit number. 40000 * 1024 / 32000 = 1280 frames.
    start(40000);
    auto names = add(2);
    load(names, std::nullopt);
    EXPECT_TRUE(contains(question_screen_, "Space for 1280 images.")) << question_screen_;
    EXPECT_EQ(offered_, 2);
    expect_memory_back("after Esc");
}

TEST_F(LoaderTest, NoRoomOffersNothing) {
    // 31 KB is 31744 bytes, just short of one 32000-byte frame.
    start(31);
    auto names = add(3);
    load(names, std::nullopt);
    EXPECT_TRUE(contains(question_screen_, "Space for 0 images.")) << question_screen_;
    EXPECT_EQ(offered_, 0);
    expect_memory_back("after Esc");
}

TEST_F(LoaderTest, AMaskedPictureLoadsItsFourPlanesWhole) {
    start();
    test::FramePicture masked;
    // The mask adds a fifth row after the four plane rows of each line. Loaded as plane data it
    // would shift all that follows, while the expected planes leave it out.
    masked.mask = true;
    auto names = add(2, masked);
    load(names, 2);
    auto shown = shown_pictures(pictures_);
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown[0], 1);
    EXPECT_EQ(shown[1], 0);
    expect_memory_back("after playback");
}

TEST_F(LoaderTest, FewerPlanesThanTheFirstLeaveTheOthersBlank) {
    start();
    auto names = add(1);
    test::FramePicture two;
    two.planes = 2;
    two.seed = 7;
    test::write_frame_picture(two, dir_ / "SEQ" / "Q.IFF");
    names.push_back("Q.IFF");
    load(names, 2); // frame 0 is Q.IFF, decoded after nothing; frame 1 the four-plane one
    std::vector<test::FramePicture> candidates{pictures_[0], two};
    auto shown = shown_pictures(candidates);
    // The order is 1, 0, 1: the third entry is frame 0 shown again by repeat. By then the
    // four-plane picture has been on screen, so anything left over in planes 2 and 3 would spoil
    // the match.
    ASSERT_GE(shown.size(), 3u);
    EXPECT_EQ(shown[0], 1);
    EXPECT_EQ(shown[1], 0);
    EXPECT_EQ(shown[2], 1) << "planes 2 and 3 of frame 0 are blank";
}

// The first colour table supplies the sequence's colours; entries it lacks are black.
TEST_F(LoaderTest, MissingColourEntriesAreBlack) {
    // A full table, a short one, and no table at all.
    for (int entries : {16, 4, 0}) {
        // A new console forgets the previous playback's start and frames; the old one would treat
        // this playback as already begun.
        console_ = LoadConsole();
        start();
        test::FramePicture picture;
        picture.colour_entries = entries;
        auto names = add(1, picture);
        std::array<pc::vga::DacColour, 16> dac{};
        // The colours are read from the DAC during playback, before the text screen returns.
        console_.during_playback = [&](pc::Pc& pc) {
            for (int i = 0; i < 16; ++i)
                dac[size_t(i)] = pc.vga().registers().dac.colours[size_t(i)];
        };
        console_.playback_ms = 100;
        load(names, 1);
        for (int i = 0; i < 16; ++i) {
            // Components go from 8 bits to the DAC's 6 by dropping the low two: entry 1 of seed 0
            // is 16, 240, 71 and becomes 4, 60, 17.
            auto want = i < entries ? picture.colour(i) : std::array<uint8_t, 3>{0, 0, 0};
            EXPECT_EQ(dac[size_t(i)].r, want[0] >> 2) << entries << " entries, " << i;
            EXPECT_EQ(dac[size_t(i)].g, want[1] >> 2) << entries << " entries, " << i;
            EXPECT_EQ(dac[size_t(i)].b, want[2] >> 2) << entries << " entries, " << i;
        }
        expect_memory_back("after playback");
        pictures_.clear();
        fs::remove_all(dir_ / "SEQ");
        fs::create_directories(dir_ / "SEQ");
    }
}

// Every way out of the loader: the message, and nothing left allocated.
TEST_F(LoaderTest, EveryFailureShowsItsMessageAndFreesEverything) {
    // prepare runs after start(), so it can use the machine and take memory from it; it returns
    // the names to load. An empty answer is Esc.
    struct Case {
        const char* what;
        std::function<std::vector<std::string>(LoaderTest&)> prepare;
        std::optional<uint16_t> answer;
        const char* message; // nullptr: no message
    };
    auto write = [](LoaderTest& t, const char* name, test::FramePicture p) {
        test::write_frame_picture(p, t.dir_ / "SEQ" / name);
    };
    auto garbage = [](LoaderTest& t, const char* name) {
        std::ofstream(t.dir_ / "SEQ" / name) << "not a picture at all";
    };
    const Case cases[] = {
        {"first picture not IFF",
         [&](LoaderTest& t) {
             garbage(t, "A.IFF");
             return std::vector<std::string>{"A.IFF"};
         },
         1, "Image is not a valid IFF image"},
        {"first picture missing", [](LoaderTest&) { return std::vector<std::string>{"GONE.IFF"}; },
         1, "Image is not a valid IFF image"},
        {"first picture 400 wide",
         [&](LoaderTest& t) {
             write(t, "A.IFF", {400, 200});
             return std::vector<std::string>{"A.IFF"};
         },
         1, "A sequence must be 320 or 640 pixels wide, with 16 colours at most."},
        {"first picture in 5 planes",
         [&](LoaderTest& t) {
             write(t, "A.IFF", {320, 200, 5});
             return std::vector<std::string>{"A.IFF"};
         },
         1, "A sequence must be 320 or 640 pixels wide, with 16 colours at most."},
        {"no conventional memory for a frame",
         [&](LoaderTest& t) {
             write(t, "A.IFF", {});
             // Leaves 20000 bytes, too few for a 32000-byte frame. The block is held during the
             // load, so the baseline is taken again with it in place.
             t.filler_ = t.pc_->heap().allocate(t.pc_->heap().free_bytes() - 20000);
             t.heap_before_ = t.pc_->heap().free_bytes();
             return std::vector<std::string>{"A.IFF"};
         },
         1, "Could not allocate conventional memory buffer."},
        {"Esc at the question",
         [&](LoaderTest& t) {
             write(t, "A.IFF", {});
             return std::vector<std::string>{"A.IFF"};
         },
         std::nullopt, nullptr},
        {"a frame's file cannot be opened",
         [&](LoaderTest& t) {
             write(t, "A.IFF", {});
             // B.IFF is named but not written. Only the first name is examined before the
             // question, so the failure comes while the frames load.
             return std::vector<std::string>{"A.IFF", "B.IFF"};
         },
         2, "Could not open file."},
        {"the title picture is missing", [&](LoaderTest& t) { return t.add(11); }, 11,
         "Could not open file."},
        {"a frame's file is not IFF",
         [&](LoaderTest& t) {
             write(t, "A.IFF", {});
             garbage(t, "B.IFF");
             return std::vector<std::string>{"A.IFF", "B.IFF"};
         },
         2, "File is not a valid IFF file."},
        {"a later picture of another height",
         [&](LoaderTest& t) {
             write(t, "A.IFF", {});
             write(t, "B.IFF", {320, 256});
             return std::vector<std::string>{"A.IFF", "B.IFF"};
         },
         2, "Image differs from the first one: B.IFF"},
        {"a later picture of another width",
         [&](LoaderTest& t) {
             write(t, "A.IFF", {});
             write(t, "B.IFF", {640, 200});
             return std::vector<std::string>{"A.IFF", "B.IFF"};
         },
         2, "Image differs from the first one: B.IFF"},
        {"a later picture with more planes than the first",
         [&](LoaderTest& t) {
             // More planes than the first picture are refused, while fewer are accepted and leave
             // the others blank.
             write(t, "A.IFF", {320, 200, 3});
             write(t, "B.IFF", {320, 200, 4});
             return std::vector<std::string>{"A.IFF", "B.IFF"};
         },
         2, "Image differs from the first one: B.IFF"},
        {"no far memory for the frame table",
         [&](LoaderTest& t) {
             // The heap is used up only once the question is on screen, because the first picture
             // needs memory before that. Taking the largest block until none is given leaves no
             // gap for the table.
             t.at_question_ = [&t] {
                 while (auto block = t.pc_->heap().allocate(t.pc_->heap().largest_free_bytes()))
                     t.fillers_.push_back(std::move(block));
             };
             return t.add(2);
         },
         2, "Not enough memory for the frame table."},
        {"XMS allocation refused",
         [&](LoaderTest& t) {
             // Blocks of 0 KB use up every handle but no memory, so the space still suffices and
             // only the allocation itself can fail.
             for (int i = 0; i < pc::Xms::kHandles; ++i)
                 t.handles_.push_back(*t.pc_->xms()->allocate(0));
             return t.add(2);
         },
         2, "Could not allocate XMS memory for the sequence."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        console_ = LoadConsole();
        pictures_.clear();
        fs::remove_all(dir_ / "SEQ");
        fs::create_directories(dir_ / "SEQ");
        // Each case gets a new machine, so what one case takes cannot reach the next. The
        // baselines are set here, before prepare.
        start();
        auto names = c.prepare(*this);
        load(names, c.answer);
        if (c.message) {
            ASSERT_EQ(console_.key_screens.size(), 1u);
            EXPECT_TRUE(contains(console_.key_screens[0], c.message)) << console_.key_screens[0];
            EXPECT_TRUE(contains(console_.key_screens[0], "[ Error ]"));
        } else {
            EXPECT_TRUE(console_.key_screens.empty());
        }
        EXPECT_TRUE(console_.frames.empty()) << "no playback";
        // These blocks and handles were taken after the baseline, so they go back before the
        // comparison. filler_ is part of its case's baseline and is released only afterwards.
        fillers_.clear();
        for (uint16_t h : handles_)
            pc_->xms()->free(h);
        handles_.clear();
        // Left in place, it would empty the heap in the next case as well.
        at_question_ = nullptr;
        expect_memory_back(c.what);
        filler_.reset();
    }
}

// A picture that cannot be read in the middle of a load: the drive's question once, then
// Fail ends the load with its message, Abort ends the program, Ignore goes on with what was
// read; every way out gives back what the load took.
TEST_F(LoaderTest, AReadFaultInAPictureIsAskedAboutOnceAndFreesEverything) {
    struct Case {
        const char* what;
        int picture;  // of P00 (the first, probed before the question), P01, P02
        // A fraction of the file's size: 0.0 hits the header, 0.5 the picture rows.
        double where; // how far into the file the bad sector lies
        char answer;
        const char* message; // nullptr: none
        bool plays;
    };
    // With three names, P01 is read only after the question, while P00 is already read before it.
    const Case cases[] = {
        {"a frame's rows, Fail", 1, 0.5, 'F', "Could not read file.", false},
        {"a frame's header, Fail", 1, 0.0, 'F', "File is not a valid IFF file.", false},
        {"the first picture's header, Fail", 0, 0.0, 'F', "Image is not a valid IFF image", false},
        {"a frame's rows, Abort", 1, 0.5, 'A', nullptr, false},
        {"a frame's header, Abort", 1, 0.0, 'A', nullptr, false},
        {"a frame's rows, Ignore", 1, 0.5, 'I', nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        console_ = LoadConsole();
        console_.drive_answer = c.answer;
        console_.playback_ms = 100;
        pictures_.clear();
        fs::remove_all(dir_ / "SEQ");
        fs::create_directories(dir_ / "SEQ");
        start();
        auto names = add(3);
        const fs::path file = dir_ / "SEQ" / names[size_t(c.picture)];
        // Made after add(), since the offset is worked out from the size of the finished file. It
        // lives to the end of the round, so the fault count can still be read after the load.
        test::BadSector bad(file, uint64_t(double(fs::file_size(file)) * c.where));
        std::optional<int> status;
        // Abort leaves load() as an exception, so the loader's memory has to come back through
        // unwinding. After a normal return the status stays empty.
        try {
            load(names, 3);
        } catch (const pc::ProgramExit& exit) {
            status = exit.status;
        }
        // Without this a case could pass although the load never touched the bad place.
        EXPECT_GT(bad.faults(), 0) << "the bad sector was not read";
        // One question for the whole picture, even though more reads may follow the first fault.
        EXPECT_EQ(console_.drive_screens.size(), 1u) << "questions of the drive";
        if (!console_.drive_screens.empty()) {
            EXPECT_TRUE(contains(console_.drive_screens[0], "Cannot read from drive C:"))
                << console_.drive_screens[0];
        }
        if (c.answer == 'A') {
            EXPECT_EQ(status, pc::dos::kCriticalAbortStatus);
        } else {
            EXPECT_FALSE(status);
        }
        if (c.message) {
            EXPECT_EQ(console_.key_screens.size(), 1u) << "error boxes";
            // The count above does not stop the test when it fails, so an empty list is replaced
            // by an empty text here.
            const std::string box = console_.key_screens.empty() ? "" : console_.key_screens[0];
            EXPECT_TRUE(contains(box, c.message)) << box;
            EXPECT_TRUE(contains(box, "[ Error ]"));
        } else {
            EXPECT_TRUE(console_.key_screens.empty()) << console_.key_screens[0];
        }
        // Only Ignore reaches playback, with what was read of the damaged picture.
        EXPECT_EQ(console_.frames.empty(), !c.plays) << "playback";
        expect_memory_back(c.what);
    }
}

} // namespace
