// PlaybackTest on machine time: frames put straight into an XMS block, keys pressed at given
// moments, and what the display shows looked at whenever the player waits.

#include "host/screen_dump.h"
#include "kit/kit.h"
#include "pc/keycodes.h"
#include "pc/pc.h"
#include "pc/vga/vga.h"
#include "pc/xms.h"
#include "viewer/sequence/animate.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <optional>
#include <ostream>

namespace {

// Test times are given in milliseconds and the PC's clock counts microseconds, so every time
// handed to the console is multiplied by this.
constexpr uint64_t kMs = 1000;
// 0x6D60 is 28000, which is 640 x 350 / 8. Page B therefore starts right behind a full 640 x 350
// plane of page A, and both pages fit into the 64 KB of a plane.
constexpr uint16_t kPageB = 0x6D60;

// Every byte of plane p of frame f: tells frame and plane apart wherever one looks.
uint8_t frame_byte(int frame, int plane) {
    // The 1 added keeps the byte from being 0, which stands for a blank page. Frame 2, plane 3
    // gives (8 | 3) + 1 = 12. look() goes the other way from plane 0: 9 gives (9 - 1) >> 2 = 2.
    // The frame number must stay below 63, or the byte overflows.
    return uint8_t((frame << 2 | plane) + 1);
}

struct Dac {
    uint8_t r, g, b;
    friend bool operator==(Dac, Dac) = default;
};
// googletest prints values through this when a comparison fails. The casts are needed because a
// uint8_t would be written as a character.
std::ostream& operator<<(std::ostream& os, Dac d) {
    return os << int(d.r) << "," << int(d.g) << "," << int(d.b);
}

// Presses keys at given machine times and notes each change of what the display shows.
class PlaybackConsole : public pc::Console {
public:
    struct Shown {
        uint64_t at_us;
        int frame; // -1: a blank page
        // A byte offset into the plane, not the raw start register. It tells which page is shown
        // and how far that page is moved.
        uint32_t start;
    };
    struct Press {
        uint64_t at_us;
        uint16_t code;
    };

    struct Snapshot {
        uint64_t at_us;
        std::function<void(pc::Pc&)> take;
    };

    // Only the front entry is looked at, so presses must be queued in time order. A later time put
    // in first holds back all those behind it.
    std::deque<Press> presses;
    std::deque<Snapshot> snapshots;
    // The log the tests read after play(). A torn page is entered too, with frame -2.
    std::vector<Shown> shown;
    int torn = 0; // looks at a page that held no single whole frame
    // A limit in machine time that ends a playback no key has ended. A test that runs longer must
    // raise it.
    uint64_t give_up_us = 60'000'000;
    uint32_t shown_bytes = 8000; // bytes of a plane the display shows

    // Called whenever the PC waits. The display is looked at first, then due snapshots are taken,
    // and only then may the session end or a key arrive, so what a key changes is seen at a later
    // wait.
    void idle(pc::Pc& pc, pc::Idle why, uint64_t) override {
        uint64_t now = pc.clock().now_us();
        if (!pc.vga().text_mode())
            look(pc);
        // Must come after look(), which dates a change by the wait before this one. Set earlier,
        // it would date every change one wait too late.
        last_idle_us_ = now;
        while (!snapshots.empty() && now >= snapshots.front().at_us) {
            snapshots.front().take(pc);
            snapshots.pop_front();
        }
        // A wait for a key without end is no part of the playback and no press would reach it,
        // because keys are handed over at polls only. The exception gets the test out.
        if (why == pc::Idle::KeyWait || now > give_up_us)
            throw pc::SessionEnd{3};
        // One key is handed over per poll, and only once the last one has been taken. Six presses
        // with the same time thus arrive one after another instead of filling the buffer at once.
        if (why == pc::Idle::Poll && !presses.empty() && now >= presses.front().at_us &&
            pc.keyboard().empty()) {
            pc.keyboard().push(presses.front().code);
            presses.pop_front();
        }
    }

    // Times from one shown frame to the next, in ms.
    std::vector<double> intervals_ms() const {
        std::vector<double> out;
        // Entry i - 1 is how long shown[i - 1] stayed up, so the result is one shorter than the
        // log and t[0] belongs to the first thing shown.
        for (size_t i = 1; i < shown.size(); ++i)
            out.push_back(double(shown[i].at_us - shown[i - 1].at_us) / 1000.0);
        return out;
    }
    // Blank and torn pages are left out, but a frame drawn twice in a row is listed twice.
    // Positions match those in `shown` only if nothing was left out.
    std::vector<int> frames() const {
        std::vector<int> out;
        for (const Shown& s : shown)
            if (s.frame >= 0)
                out.push_back(s.frame);
        return out;
    }

private:
    // Moves and flips take no machine time, so what changed since the last wait changed at
    // its moment.
    void look(pc::Pc& pc) {
        auto g = pc.vga().geometry();
        // The shift turns the start address into bytes, and the mask wraps it at 64 KB.
        uint32_t start = (g.start << g.address_shift) & 0xFFFF;
        // Stays -2 if the page turns out to be neither blank nor one whole frame.
        int frame = -2;
        uint8_t first = pc.vga().plane(0)[start];
        bool blank = true, whole = true;
        for (int p = 0; p < 4; ++p) {
            auto plane = pc.vga().plane(p);
            // The first byte of plane 0 settles what the whole page must hold. With 13 there
            // (frame 3), planes 1 to 3 must hold 14, 15 and 16 throughout. As a plane image is one
            // value all over, this also holds for a page that has been moved up or down.
            uint8_t want = first == 0 ? 0 : uint8_t(first + p);
            for (uint32_t i = 0; i < shown_bytes; ++i) {
                uint8_t b = plane[(start + i) & 0xFFFF];
                blank = blank && b == 0;
                whole = whole && b == want;
            }
        }
        if (blank)
            frame = -1;
        else if (whole)
            frame = (first - 1) >> 2;
        else
            ++torn;
        // A redraw of the same frame at the same start would go unnoticed by the first three
        // checks, so a new generation counts as a change as well.
        if (shown.empty() || shown.back().start != start || shown.back().frame != frame ||
            pc.vga().generation() != generation_)
            shown.push_back({last_idle_us_, frame, start});
        generation_ = pc.vga().generation();
    }
    uint64_t generation_ = 0;
    uint64_t last_idle_us_ = 0;
};

// A test calls load() to fill the XMS block, queues presses and snapshots, and calls play(), which
// returns once a key has ended the playback. Only then do the console's log and the colours from
// dac_at() hold anything to check.
class PlaybackTest : public ::testing::Test {
protected:
    PlaybackTest() { fresh(); }

    // A new PC, kit and console, for each case of a table.
    void fresh() {
        // The table and the kit were built on the old PC, so they go before it is replaced.
        table_.reset();
        kit_.reset();
        // Assigned in place, which clears the log, presses and snapshots and sets the limits back.
        // A case must therefore queue its keys after fresh().
        console_ = PlaybackConsole();
        pc::PcConfig config;
        config.time = pc::TimeMode::Machine;
        config.xms_kb = 8192;
        pc_ = std::make_unique<pc::Pc>(config);
        pc_->attach_console(&console_);
        kit_.emplace(*pc_);
        display_.adapter = kit_->adapter_class();
        colours_.entries = 16;
        colours_.colours.reset(new uint8_t[48]);
        // The values run from 7 to 242 without overflow and differ from entry to entry, so a
        // swapped or shifted colour shows.
        for (int i = 0; i < 48; ++i)
            colours_.colours[size_t(i)] = uint8_t(i * 5 + 7);
    }

    // Frames of `width` x `height` in an XMS block, each plane image of frame_byte(f, p).
    void load(uint16_t width, uint16_t height, int frames) {
        values_.width = width;
        values_.height = height;
        values_.colours = 16;
        // Any width but 320 gets the 640 x 350 mode, a 640 x 480 frame included.
        values_.sequence_mode = width == 320 ? viewer::kMode320x200 : viewer::kMode640x350;
        // Four bits a pixel: 320 x 200 takes 32000 bytes, which is four plane images of 8000.
        values_.frame_size = uint32_t(width) * height / 2;
        console_.shown_bytes = width == 320 ? 8000 : 28000;
        frames_ = uint16_t(frames);
        // Rounded up to whole kilobytes, the unit of an XMS allocation. Three frames of 640 x 350
        // are 336000 bytes and need 329 KB.
        uint32_t kb = (values_.frame_size * frames + 1023) / 1024;
        handle_ = *pc_->xms()->allocate(uint16_t(kb));
        // Four bytes for the offset of each frame.
        table_ = viewer::FrameTable(pc_->heap().allocate(uint32_t(frames) * 4));
        const uint32_t plane = viewer::plane_size(width, height);
        std::vector<uint8_t> bytes(values_.frame_size);
        for (int f = 0; f < frames; ++f) {
            // The plane images of a frame lie one behind the other, plane 0 first.
            for (int p = 0; p < 4; ++p)
                std::fill_n(bytes.begin() + p * plane, plane, frame_byte(f, p));
            pc_->memory().copy_in(0x30000, bytes);
            // XMS handle 0 means conventional memory, and its offset is then a segment and offset
            // pair: 3000:0000 is the linear address 0x30000 the frame was just copied to. The
            // buffer there is used again for each frame.
            pc_->xms()->move(
                {values_.frame_size, 0, 0x30000000, handle_, uint32_t(f) * values_.frame_size});
            table_.set_offset(uint16_t(f), uint32_t(f) * values_.frame_size);
        }
    }

    void press(uint64_t at_ms, uint16_t code) { console_.presses.push_back({at_ms * kMs, code}); }
    // A character literal picks this overload and becomes a full key code; the named keys are
    // codes already and take the other one.
    void press(uint64_t at_ms, char ch) { press(at_ms, pc::key_for_char(uint8_t(ch))); }

    void play() {
        viewer::SequenceContext c{*pc_, *kit_, display_, values_, [] {}};
        viewer::XmsCaller xms(*pc_);
        viewer::play_sequence(c, xms, frames_, handle_, table_, colours_);
    }

    // The 16 DAC entries at a moment of the playback.
    std::vector<Dac>& dac_at(uint64_t at_ms) {
        // Callers and the lambda keep references into dacs_. A deque leaves its elements in place
        // when more are added at the end; a vector would move them.
        auto& out = dacs_.emplace_back();
        // Joins the same queue as other snapshots, so calls must come in time order. The vector
        // stays empty if the playback ends before that moment.
        console_.snapshots.push_back({at_ms * kMs, [&out](pc::Pc& pc) {
                                          for (int i = 0; i < 16; ++i) {
                                              auto c = pc.vga().registers().dac.colours[size_t(i)];
                                              out.push_back({c.r, c.g, c.b});
                                          }
                                      }});
        return out;
    }
    Dac picture_colour(int entry) const {
        const uint8_t* c = &colours_.colours[size_t(entry) * 3];
        // The DAC has six bits a colour, so the low two are dropped. Entry 1 holds 22, 27, 32 and
        // is expected as 5, 6, 8.
        return {uint8_t(c[0] >> 2), uint8_t(c[1] >> 2), uint8_t(c[2] >> 2)};
    }

    // A new frame always appears on the other page than the one shown before it, so it was
    // drawn while that page was hidden.
    void TearDown() override {
        EXPECT_EQ(console_.torn, 0) << "a page showed a torn frame";
        const auto& shown = console_.shown;
        for (size_t i = 1; i < shown.size(); ++i) {
            // Pairs with a blank or torn page, or with the same frame twice, are passed over:
            // moving a page up or down changes its start without a new frame.
            if (shown[i].frame >= 0 && shown[i - 1].frame >= 0 &&
                shown[i].frame != shown[i - 1].frame) {
                EXPECT_NE(shown[i].start, shown[i - 1].start) << "frame " << shown[i].frame;
            }
        }
    }

    // Declared before the kit and the table, so that it is destroyed after them.
    std::unique_ptr<pc::Pc> pc_;
    PlaybackConsole console_;
    std::optional<kit::Kit> kit_;
    viewer::DisplayState display_;
    viewer::SequenceValues values_;
    viewer::image::ColourMap colours_;
    std::deque<std::vector<Dac>> dacs_;
    uint16_t frames_ = 0;
    uint16_t handle_ = 0;
    viewer::FrameTable table_;
};

constexpr double kTick = 200.1; // a 200 ms tick and the look for a key after it

TEST_F(PlaybackTest, FramesAt800MsTheLastAt1000AndAPauseAtTheOneBeforeIt) {
    load(320, 200, 5);
    press(6000, ' ');
    press(9000, pc::key::kEsc);
    play();
    auto frames = console_.frames();
    // Esc comes at 9 s, during the second showing of frame 1, so seven frames are the least to
    // expect.
    ASSERT_GE(frames.size(), 7u);
    EXPECT_EQ(std::vector<int>(frames.begin(), frames.begin() + 7),
              (std::vector<int>{0, 1, 2, 3, 4, 0, 1}));
    auto t = console_.intervals_ms();
    EXPECT_NEAR(t[0], 4 * kTick, 0.01);
    EXPECT_NEAR(t[1], 4 * kTick, 0.01);
    EXPECT_NEAR(t[2], 4 * kTick, 0.01);
    // Paused on frame 3 until Space at 6 s (seen at the next look, within a tick); then its
    // dwell once more.
    EXPECT_NEAR(double(console_.shown[4].at_us) / 1000.0, 6000 + 4.5 * kTick, kTick / 2);
    EXPECT_NEAR(t[4], 5 * kTick, 0.01) << "the last frame";
    EXPECT_NEAR(t[5], 4 * kTick, 0.01);
}

TEST_F(PlaybackTest, OneFrameIsDrawnAgainEverySecondOnAlternatePagesAndNeverPauses) {
    load(320, 200, 1);
    press(5500, 'q');
    play();
    // Redraws fall at about 0, 1000, 2001, 3002, 4002 and 5003 ms, and the key at 5500 comes
    // before a seventh.
    ASSERT_EQ(console_.shown.size(), 6u);
    for (size_t i = 0; i < console_.shown.size(); ++i) {
        EXPECT_EQ(console_.shown[i].frame, 0);
        EXPECT_EQ(console_.shown[i].start, i % 2 ? kPageB : 0u) << i;
    }
    for (double t : console_.intervals_ms())
        EXPECT_NEAR(t, 5 * kTick, 0.01);
}

TEST_F(PlaybackTest, TwoFramesPauseAtOnceOnTheFirst) {
    load(320, 200, 2);
    press(5000, 'Q');
    play();
    // With two frames, the one before the last is frame 0 itself, so nothing else appears until
    // the key at 5 s.
    EXPECT_EQ(console_.frames(), (std::vector<int>{0}));
}

TEST_F(PlaybackTest, ReverseStopsAtFrameZeroAndDWhilePausedGoesForwardAgain) {
    load(320, 200, 5);
    press(100, 'd'); // during frame 0: its dwell starts again, then backwards
    press(8000, 'D');
    press(14000, pc::key::kEsc);
    play();
    // Backwards from frame 0 wraps to 4 and pauses at 0, reached at about 4.4 s. "D" at 8 s turns
    // the playback forward and sets it going, and it pauses again at frame 3, where Esc finds it.
    EXPECT_EQ(console_.frames(), (std::vector<int>{0, 4, 3, 2, 1, 0, 1, 2, 3}));
    auto t = console_.intervals_ms();
    // "d" is seen after the first tick, and the dwell starts again.
    EXPECT_NEAR(t[0], 5 * kTick, 0.01);
    EXPECT_NEAR(t[1], 5 * kTick, 0.01) << "frame 4 is the last frame";
}

TEST_F(PlaybackTest, ArrowsStepWhilePausedAndSpaceResumesTheEarlierDirection) {
    struct Case {
        const char* what;
        std::vector<std::pair<uint64_t, uint16_t>> keys;
        std::vector<int> frames;
    };
    const Case cases[] = {
        {"forward",
         {{3000, pc::key::kRight},
          {4000, pc::key::kLeft},
          {5000, pc::key::kLeft},
          {6000, pc::key::kSpace}},
         {0, 1, 2, 3, 4, 3, 2, 3}},
        {"reverse",
         {{100, 'd'}, {6000, pc::key::kRight}, {7000, pc::key::kRight}, {8000, pc::key::kSpace}},
         {0, 4, 3, 2, 1, 0, 1, 2, 1, 0}},
        {"arrows while running do nothing",
         {{300, pc::key::kRight}, {1000, pc::key::kLeft}},
         {0, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        fresh();
        load(320, 200, 5);
        // In the table a character has been widened to uint16_t and would pass for a key code.
        // Values below 0x100 are therefore turned into key codes here.
        for (auto [at, code] : c.keys)
            press(at, code < 0x100 ? pc::key_for_char(uint8_t(code)) : code);
        press(12000, pc::key::kEsc);
        play();
        EXPECT_EQ(console_.frames(), c.frames) << c.what;
    }
}

TEST_F(PlaybackTest, SpeedKeysAreBoundedAndIgnoredWhilePaused) {
    load(320, 200, 5);
    press(100, 'r'); // repeat: no pauses
    press(1000, ' ');
    for (int i = 0; i < 3; ++i)
        press(1100, 'f'); // paused: nothing
    press(1200, ' ');
    for (int i = 0; i < 6; ++i)
        press(8000, 'F'); // down to 0 and no further
    for (int i = 0; i < 20; ++i)
        press(12000, 's'); // up to 14 and no further
    press(60000, pc::key::kEsc);
    // Esc is due at the very 60 s at which the console gives up by default, and that check comes
    // before the key is handed over.
    console_.give_up_us = 70'000'000;
    play();
    const auto& shown = console_.shown;
    auto t = console_.intervals_ms();
    ASSERT_GE(shown.size(), 4u);
    EXPECT_NEAR(t[2], 4 * kTick, 0.01) << "speed 5 after the pause";
    // At speed 0 a frame lasts one look for a key; the last frame always 1000 ms.
    int fast = 0, slow = 0;
    for (size_t i = 1; i < shown.size(); ++i) {
        double from = double(shown[i - 1].at_us) / 1000.0;
        // Asked first because the last frame keeps its own time at any speed.
        if (shown[i - 1].frame == 4) {
            EXPECT_NEAR(t[i - 1], 5 * kTick, 0.01) << "from " << from;
        } else if (from > 9000 && from < 12000) {
            EXPECT_NEAR(t[i - 1], 0.1, 0.001) << "from " << from;
            // The time windows leave room for the keys to be taken singly: twenty presses of "s",
            // one a tick, need about 4 s from 12000, so the slow frames are judged from 17000 on.
            ++fast;
        } else if (from > 17000) {
            EXPECT_NEAR(t[i - 1], 65 * kTick, 0.01) << "from " << from;
            ++slow;
        }
    }
    // Without these counts the test would pass even if no frame fell into a window.
    EXPECT_GT(fast, 4);
    EXPECT_GE(slow, 2);
}

TEST_F(PlaybackTest, GreyLevelsInvertedAndColoursAgain) {
    load(320, 200, 3);
    // A key is seen at the next look, within a tick.
    press(1000, 'b');
    auto& grey = dac_at(1300);
    press(2000, 'i');
    auto& grey_inverted = dac_at(2300);
    press(3000, 'C');
    auto& colours_inverted = dac_at(3300);
    press(4000, 'I'); // nothing
    auto& still = dac_at(4300);
    press(5000, 'i');
    auto& colours = dac_at(5300);
    press(6000, pc::key::kEsc);
    play();
    // Snapshots are taken in order, so if the last vector is filled, the ones between are too and
    // may be indexed.
    ASSERT_EQ(grey.size(), 16u);
    ASSERT_EQ(colours.size(), 16u);
    for (int i = 0; i < 16; ++i) {
        // The grey levels depend on the entry number alone, from 0 to 60 in steps of 4. Inverting
        // swaps entry i with 15 - i, for greys and picture colours alike.
        uint8_t g = uint8_t(4 * i), gi = uint8_t(4 * (15 - i));
        EXPECT_EQ(grey[size_t(i)], (Dac{g, g, g})) << i;
        EXPECT_EQ(grey_inverted[size_t(i)], (Dac{gi, gi, gi})) << i;
        EXPECT_EQ(colours_inverted[size_t(i)], picture_colour(15 - i)) << i;
        EXPECT_EQ(still[size_t(i)], picture_colour(15 - i)) << i;
        EXPECT_EQ(colours[size_t(i)], picture_colour(i)) << i;
    }
}

TEST_F(PlaybackTest, UpAndDownMoveBothPagesOnlyIn320PixelModes) {
    struct Case {
        uint16_t width, height;
        std::vector<uint32_t> starts;
    };
    const Case cases[] = {
        // Paused on frame 1 (page B) when Down comes; frame 2 on page A, Up while it shows.
        {320, 256, {0, kPageB, 0x7620, 0x8C0, 0, kPageB}},
        {640, 350, {0, kPageB, 0, kPageB}},
    };
    for (const Case& c : cases) {
        fresh();
        load(c.width, c.height, 3);
        press(1000, pc::key::kDown); // frame 1 on page B: its start moves at once
        press(1700, 'r');
        press(2000, pc::key::kDown);
        press(3000, pc::key::kUp);
        press(3300, pc::key::kUp);
        press(3900, pc::key::kEsc);
        play();
        std::vector<uint32_t> starts;
        for (const auto& s : console_.shown)
            if (starts.empty() || starts.back() != s.start)
                starts.push_back(s.start);
        EXPECT_EQ(starts, c.starts) << c.width << " x " << c.height;
    }
}

TEST_F(PlaybackTest, BytesMovedPerPlaneFollowTheMode) {
    struct Case {
        uint16_t width, height;
        uint32_t moved;
    };
    // A plane of 640 x 480 would be 38400 bytes, but no more than the 28000 of a page are moved;
    // the other two are moved whole.
    for (const Case& c : {Case{320, 200, 8000}, Case{320, 256, 10240}, Case{640, 480, 28000}}) {
        fresh();
        load(c.width, c.height, 2);
        std::array<std::array<uint8_t, 2>, 4> edge{};
        console_.snapshots.push_back({100 * kMs, [&](pc::Pc& pc) {
                                          for (int p = 0; p < 4; ++p) {
                                              // The last byte that must have been moved, and the
                                              // first that must not. For 640 x 480 the latter is
                                              // the first byte of page B, still empty at 100 ms.
                                              edge[size_t(p)][0] = pc.vga().plane(p)[c.moved - 1];
                                              edge[size_t(p)][1] = pc.vga().plane(p)[c.moved];
                                          }
                                      }});
        press(500, pc::key::kEsc);
        play();
        for (int p = 0; p < 4; ++p) {
            EXPECT_EQ(edge[size_t(p)][0], frame_byte(0, p)) << c.width << "x" << c.height;
            EXPECT_EQ(edge[size_t(p)][1], 0) << c.width << "x" << c.height;
        }
    }
}

TEST_F(PlaybackTest, HelpRedrawsTheNextFrameIntoPageAWithThePaletteReloaded) {
    load(320, 200, 5);
    press(1000, pc::key::kF1); // during frame 1, on page B
    auto& after = dac_at(1500);
    std::array<uint8_t, 16> palette{};
    console_.snapshots.push_back(
        {1500 * kMs, [&](pc::Pc& pc) { palette = pc.vga().registers().attr.palette; }});
    press(3000, pc::key::kEsc);
    play();
    ASSERT_GE(console_.shown.size(), 3u);
    EXPECT_EQ(console_.shown[1].frame, 1);
    EXPECT_EQ(console_.shown[1].start, kPageB);
    EXPECT_EQ(console_.shown[2].frame, 2);
    EXPECT_EQ(console_.shown[2].start, 0u);
    // F1 is seen at the look after the fifth tick, at 1000.5 ms. Frame 2 appears at that moment
    // instead of at the end of frame 1's dwell, about 1600 ms.
    EXPECT_NEAR(double(console_.shown[2].at_us) / 1000.0, 5 * kTick, 0.01) << "at once";
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(after[size_t(i)], picture_colour(i)) << i;
    // Each palette register must hold its own number, so that pixel value i picks DAC entry i.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(palette[size_t(i)], i) << i;
    EXPECT_EQ(kit_->help_category(), 9);
}

TEST_F(PlaybackTest, LeavingGivesBackTheTextScreenExactly) {
    for (uint16_t key : {pc::key::kEsc, pc::key_for_char('q'), pc::key_for_char('Q')}) {
        // At 500 ms frame 0 is running; at 3000 ms the player has paused on frame 1, the one
        // before the last of three.
        for (uint64_t at : {500u, 3000u}) { // running, paused
            fresh();
            load(320, 200, 3);
            // Colours, a window and text give the screen contents that merely clearing it could
            // not bring back.
            kit_->clear_screen(0x71);
            auto w = kit_->open_window({10, 40, 20, 75, kit::BorderStyle::Double, 0x31, 0x31});
            kit_->print_at(*w, 2, 1, "Space for 100 images.");
            kit_->hide_cursor();
            std::string before = host::screen_dump(*pc_);
            press(at, key);
            play();
            EXPECT_EQ(host::screen_dump(*pc_), before) << key << " at " << at;
            // The help key and the hidden cursor are state of the kit and are checked beside the
            // screen.
            EXPECT_EQ(kit_->help_key(), pc::key::kF1);
            EXPECT_TRUE(kit_->cursor_hidden());
        }
    }
}

} // namespace
