// The picture viewer called in process: a path that names no file (as when a picture
// vanishes between the pick list and the viewer), and the speaker when a picture is ready.

#include "host/screen_dump.h"
#include "kit/kit.h"
#include "pc/pc.h"
#include "picture_files.h"
#include "viewer/display/view.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace {

// Records the screen at each key wait and answers with Enter, a bounded number of times.
class RecordingConsole : public pc::Console {
public:
    void idle(pc::Pc& pc, pc::Idle why, uint64_t) override {
        if (why != pc::Idle::KeyWait)
            return;
        if (screens.size() >= 3)
            throw pc::SessionEnd{3};
        screens.push_back(host::screen_dump(pc));
        pc.keyboard().push(0x1C0D);
    }
    std::vector<std::string> screens;
};

TEST(ShowPictureFile, AMissingFileGivesTheErrorBoxAndReadsNothing) {
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("missing_picture_" + std::to_string(::getpid()));
    fs::create_directories(dir / "PICTURE");
    pc::PcConfig config;
    config.time = pc::TimeMode::Machine;
    config.dos.drives.push_back({'C', {dir}});
    pc::Pc pc(config);
    RecordingConsole console;
    pc.attach_console(&console);
    kit::Kit kit(pc);
    viewer::DisplayState display;
    display.adapter = kit.adapter_class();
    viewer::PictureState picture;
    viewer::PictureContext context{pc, kit, display, picture};

    viewer::show_picture(context, "C:\\PICTURE\\GONE.IFF");

    ASSERT_EQ(console.screens.size(), 1u) << "one key wait: the error box";
    EXPECT_NE(console.screens[0].find("File is not a valid IFF image."), std::string::npos)
        << console.screens[0];
    EXPECT_EQ(console.screens[0].substr(0, 8), "mode 03h");
    EXPECT_EQ(picture.picture_mode, 0) << "no mode was chosen";
    EXPECT_EQ(kit.help_key(), 0x3B00) << "the help key is F1 again";
    fs::remove_all(dir);
}

// Leaves the picture at the first look for a key and notes what the speaker does.
class SpeakerLog : public pc::Console {
public:
    void idle(pc::Pc& pc, pc::Idle why, uint64_t) override {
        if (why != pc::Idle::Delay && pc.keyboard().empty())
            pc.keyboard().push(0x011B);
    }
    void speaker(pc::Pc& pc, uint32_t hz) override { tones.push_back({hz, pc.clock().now_us()}); }
    struct Tone {
        uint32_t hz;
        uint64_t at_us;
    };
    std::vector<Tone> tones;
};

TEST(ShowPictureFile, TwoBeepsSayThePictureIsReady) {
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("beep_picture_" + std::to_string(::getpid()));
    fs::create_directories(dir / "PICTURE");
    test::write_ilbm(test::make_test_picture(320, 200), dir / "PICTURE" / "A.IFF");
    pc::PcConfig config;
    config.time = pc::TimeMode::Machine;
    config.dos.drives.push_back({'C', {dir}});
    pc::Pc pc(config);
    SpeakerLog console;
    pc.attach_console(&console);
    kit::Kit kit(pc);
    viewer::DisplayState display;
    display.adapter = kit.adapter_class();
    viewer::PictureState picture;
    viewer::PictureContext context{pc, kit, display, picture};

    viewer::show_picture(context, "C:\\PICTURE\\A.IFF");

    ASSERT_EQ(console.tones.size(), 4u);
    EXPECT_EQ(console.tones[0].hz, 512u);
    EXPECT_EQ(console.tones[1].hz, 0u);
    EXPECT_EQ(console.tones[2].hz, 612u);
    EXPECT_EQ(console.tones[3].hz, 0u);
    EXPECT_EQ(console.tones[1].at_us - console.tones[0].at_us, 20'000u);
    EXPECT_EQ(console.tones[3].at_us - console.tones[2].at_us, 20'000u);
    EXPECT_EQ(picture.picture_mode, 13);
    fs::remove_all(dir);
}

} // namespace
