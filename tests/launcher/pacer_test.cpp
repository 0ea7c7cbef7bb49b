#include "host/pacer.h"
#include "pc/dos/dos.h"
#include "pc/pc.h"
#include "pc/vga/vga.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <vector>

namespace host {
namespace {

namespace fs = std::filesystem;

// A front-end that draws nothing and reads what the test hands it; it never sleeps, so
// the test sees each wait the pacer asks for instead of waiting it out.
class FakeFrontEnd : public PacedConsole {
public:
    explicit FakeFrontEnd(int fps = 60, HostActions actions = {})
        : PacedConsole(fps, std::move(actions)) {}

    std::vector<int64_t> waits; // every read_host's wait
    int draws = 0;
    uint64_t bytes_per_draw = 0;
    std::deque<HostInput> arriving; // handed out by the next read_host that waits

    uint64_t draw(pc::Pc&, bool) override {
        ++draws;
        return bytes_per_draw;
    }
    void read_host(pc::Pc&, int64_t wait_us, std::vector<HostInput>& out) override {
        waits.push_back(wait_us);
        if (wait_us > 0 && !arriving.empty()) {
            out.push_back(arriving.front());
            arriving.pop_front();
        }
    }
    int sleeping_waits() const {
        int n = 0;
        for (int64_t w : waits)
            n += w > 0;
        return n;
    }
};

pc::PcConfig real_time() {
    pc::PcConfig c;
    c.time = pc::TimeMode::Real;
    return c;
}

TEST(Pacer, IdlePollingWaitsOnHostInputForAtMostASlice) {
    pc::Pc pc(real_time());
    FakeFrontEnd front;
    pc.attach_console(&front);
    for (int i = 0; i < 200; ++i)
        ASSERT_FALSE(pc.key_ready());
    // The first polls go by without waiting; then each rests on host input (a few may
    // not, when the host preempts the test between two polls).
    EXPECT_GE(front.sleeping_waits(), 150);
    ASSERT_FALSE(front.waits.empty());
    for (int64_t w : front.waits) {
        EXPECT_LE(w, PacedConsole::kMaxSliceUs);
        // Never past the next timer tick, which a polling program may be waiting for.
        EXPECT_LE(w, 54'926);
    }
}

TEST(Pacer, KeyDuringAnIdleSliceIsInTheBufferWhenThePollReturns) {
    pc::Pc pc(real_time());
    FakeFrontEnd front;
    pc.attach_console(&front);
    front.arriving.push_back({HostInput::Kind::Key, 0x011B});
    int polls = 0;
    while (!pc.key_ready())
        ASSERT_LT(++polls, 100);
    EXPECT_EQ(pc.get_key(), 0x011B);
    EXPECT_EQ(front.sleeping_waits(), 1);
}

TEST(Pacer, PollingThatChangesTheDisplayIsNeverSlowed) {
    pc::Pc pc(real_time());
    FakeFrontEnd front;
    pc.attach_console(&front);
    for (int i = 0; i < 200; ++i) {
        pc.memory().write8(0xB8000, uint8_t(i)); // an animation's work between its polls
        ASSERT_FALSE(pc.key_ready());
    }
    EXPECT_EQ(front.sleeping_waits(), 0);
}

TEST(Pacer, FramesFollowChangesNoMoreOftenThanTheCapAndAtOnceForAKeyWait) {
    pc::Pc pc(real_time());
    FakeFrontEnd front(1); // one frame a second
    pc.attach_console(&front);
    pc.key_ready();
    EXPECT_EQ(front.draws, 1); // the first frame at once
    pc.key_ready();
    EXPECT_EQ(front.draws, 1); // nothing changed
    pc.memory().write8(0xB8000, 'A');
    pc.key_ready();
    EXPECT_EQ(front.draws, 1); // changed, but not due
    front.arriving.push_back({HostInput::Kind::Key, 0x1C0D});
    EXPECT_EQ(pc.get_key(), 0x1C0D);
    EXPECT_EQ(front.draws, 2); // the program waits for a key: it has drawn all it will
}

TEST(Pacer, FrameLogHasEachFrameAndKeyInTheOrderTheyCame) {
    fs::path path = fs::temp_directory_path() / ("frame_log_" + std::to_string(::getpid()));
    std::string error;
    auto log = FrameLog::open(path, error);
    ASSERT_TRUE(log) << error;
    {
        pc::Pc pc(real_time());
        FakeFrontEnd front(1);
        front.bytes_per_draw = 123;
        front.set_frame_log(std::move(log));
        pc.attach_console(&front);
        pc.key_ready(); // the first frame
        front.arriving.push_back({HostInput::Kind::Key, 0x1C0D});
        EXPECT_EQ(pc.get_key(), 0x1C0D);
        pc.memory().write8(0xB8000, 'A');
        front.arriving.push_back({HostInput::Kind::Key, 0x011B});
        EXPECT_EQ(pc.get_key(), 0x011B); // the change is drawn before the wait
    }
    std::ifstream in(path);
    std::vector<std::string> kinds;
    uint64_t last = 0, us = 0;
    for (std::string word; in >> us >> word;) {
        EXPECT_GE(us, last);
        last = us;
        std::string rest;
        std::getline(in, rest);
        kinds.push_back(word + rest);
    }
    fs::remove(path);
    EXPECT_EQ(kinds, (std::vector<std::string>{"frame text 123 new", "key 1C0D",
                                               "frame text 123 new", "key 011B"}));
    EXPECT_FALSE(FrameLog::open("/nonexistent/dir/log", error));
    EXPECT_NE(error.find("/nonexistent/dir/log"), std::string::npos);
}

class PacerDisksTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("pacer_disks_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                "_" + std::to_string(::getpid()));
        fs::create_directories(dir_ / "1");
        fs::create_directories(dir_ / "2");
        config_ = real_time();
        config_.dos.drives.push_back({'A', {dir_ / "1", dir_ / "2"}});
        config_.dos.start_directory = "A:\\";
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path dir_;
    pc::PcConfig config_;
};

TEST_F(PacerDisksTest, HostKeysActAndSayWhatTheyDid) {
    pc::Pc pc(config_);
    int disk_keys = 0;
    HostActions actions;
    actions.next_disk = [&](pc::Pc& p) {
        ++disk_keys;
        p.dos().next_disk('A');
    };
    actions.eject = [](pc::Pc& p) { p.dos().eject('A'); };
    actions.screenshot = [](pc::Pc&) { return std::string("Screenshot /tmp/x.png"); };
    FakeFrontEnd front(60, actions);
    pc.attach_console(&front);
    pc.dos().eject('A');
    EXPECT_EQ(front.status_line(pc), "A: no disk, F12 puts in disk 2");
    pc.dos().next_disk('A');
    pc.dos().next_disk('A');
    EXPECT_EQ(front.status_line(pc), "A: disk 1 of 2, F12 next");

    front.arriving = {{HostInput::Kind::NextDisk}, {HostInput::Kind::Key, 0x1C0D}};
    pc.get_key();
    EXPECT_EQ(disk_keys, 1);
    EXPECT_EQ(front.status_line(pc), "A: disk 2 of 2"); // the notice, for a few seconds

    // The eject key takes the disk out; the disk key puts the next one in.
    front.arriving = {{HostInput::Kind::Eject}, {HostInput::Kind::Key, 0x1C0D}};
    pc.get_key();
    EXPECT_TRUE(pc.dos().drive_empty('A'));
    EXPECT_EQ(front.status_line(pc), "A: no disk");
    front.arriving = {{HostInput::Kind::NextDisk}, {HostInput::Kind::Key, 0x1C0D}};
    pc.get_key();
    EXPECT_EQ(front.status_line(pc), "A: disk 1 of 2");

    front.arriving = {{HostInput::Kind::Screenshot}, {HostInput::Kind::Key, 0x1C0D}};
    pc.get_key();
    EXPECT_EQ(front.status_line(pc), "Screenshot /tmp/x.png");
    EXPECT_TRUE(pc.keyboard().empty()); // host keys never reach the PC

    front.arriving = {{HostInput::Kind::Quit}};
    try {
        pc.get_key();
        FAIL() << "the quit key did not end the session";
    } catch (const pc::SessionEnd& end) {
        EXPECT_EQ(end.status, 0);
    }
    EXPECT_THROW(pc.key_ready(), pc::SessionEnd); // and it stays ended
}

} // namespace
} // namespace host
