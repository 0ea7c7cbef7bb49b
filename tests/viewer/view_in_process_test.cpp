// The picture viewer called in process: a path that names no file (as when a picture
// vanishes between the pick list and the viewer), and the speaker when a picture is ready.

#include "host/screen_dump.h"
#include "kit/kit.h"
#include "pc/pc.h"
#include "picture_files.h"
#include "viewer/display/view.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// Records the screen at each key wait and answers with Enter, a bounded number of times.
class RecordingConsole : public pc::Console {
public:
    // Waits other than a key wait are left alone, so the recorded screens are just those where the
    // viewer stood waiting for an answer.
    void idle(pc::Pc& pc, pc::Idle why, uint64_t) override {
        if (why != pc::Idle::KeyWait)
            return;
        // A fourth key wait throws, which ends the session instead of letting a box that keeps
        // coming back loop for ever.
        if (screens.size() >= 3)
            throw pc::SessionEnd{3};
        screens.push_back(host::screen_dump(pc));
        // Scan code 1Ch in the high byte and carriage return 0Dh in the low one: Enter.
        pc.keyboard().push(0x1C0D);
    }
    std::vector<std::string> screens;
};

// The PICTURE folder is made but left empty, so the file name is the one part of the path that
// leads nowhere.
TEST(ShowPictureFile, AMissingFileGivesTheErrorBoxAndReadsNothing) {
    namespace fs = std::filesystem;
    // The process id in the name keeps test processes that run side by side out of each other's
    // folders.
    fs::path dir = fs::temp_directory_path() / ("missing_picture_" + std::to_string(::getpid()));
    fs::create_directories(dir / "PICTURE");
    pc::PcConfig config;
    config.time = pc::TimeMode::Machine;
    // Drive C stands on the temporary folder, so C:\PICTURE\GONE.IFF is looked for as
    // PICTURE/GONE.IFF below it.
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

    // Must be an ASSERT: the checks below index screens[0], which does not exist if no key wait
    // came.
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
    // Esc (011Bh) is pushed only into an empty keyboard buffer, so at most one is pending from
    // here, and none is queued during a timed delay.
    void idle(pc::Pc& pc, pc::Idle why, uint64_t) override {
        if (why != pc::Idle::Delay && pc.keyboard().empty())
            pc.keyboard().push(0x011B);
    }
    // Each change of the speaker is stamped with the PC's own clock, so the lengths measured below
    // do not depend on how fast the host runs.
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

    // Two beeps make four entries, each tone followed by a 0 Hz entry that silences it.
    ASSERT_EQ(console.tones.size(), 4u);
    EXPECT_EQ(console.tones[0].hz, 512u);
    EXPECT_EQ(console.tones[1].hz, 0u);
    EXPECT_EQ(console.tones[2].hz, 612u);
    EXPECT_EQ(console.tones[3].hz, 0u);
    // From tone on to tone off is 20 ms exactly. The gap between the two beeps is not checked.
    EXPECT_EQ(console.tones[1].at_us - console.tones[0].at_us, 20'000u);
    EXPECT_EQ(console.tones[3].at_us - console.tones[2].at_us, 20'000u);
    EXPECT_EQ(picture.picture_mode, 13);
    fs::remove_all(dir);
}

// An uncompressed 320 x 200 picture of 4 planes, all colour 0, with a colour map of
// `entries` colours: entry n is (n, n / 2, 255 - n) for n below 256, white after that.
void write_long_cmap_picture(const std::filesystem::path& file, int entries) {
    // IFF numbers are stored high byte first: 320 is 0140h and goes out as 01 40. The cast to char
    // drops the bits above the low eight.
    auto be16 = [](std::string& s, uint32_t v) {
        s += char(v >> 8);
        s += char(v);
    };
    auto be32 = [&](std::string& s, uint32_t v) {
        be16(s, v >> 16);
        be16(s, v & 0xFFFF);
    };
    // The header fields add up to the 20 bytes of a BMHD chunk, written in the order the format
    // fixes.
    std::string bmhd;
    be16(bmhd, 320);
    be16(bmhd, 200);
    // One 32-bit zero covers two 16-bit fields, the x and y position.
    be32(bmhd, 0);
    bmhd += char(4);              // planes
    bmhd += std::string(3, '\0'); // no mask, no compression, pad
    be16(bmhd, 0);
    bmhd += char(10);
    bmhd += char(11);
    be16(bmhd, 320);
    be16(bmhd, 200);
    std::string cmap;
    for (int n = 0; n < entries; ++n) {
        // White past entry 255 makes an overrun visible: if entry 256 wrapped round on to colour
        // 0, that colour would turn white instead of (0, 0, 255).
        const bool past = n >= 256;
        cmap += char(past ? 255 : n);
        cmap += char(past ? 255 : n / 2);
        cmap += char(past ? 255 : 255 - n);
    }
    // 200 rows of 4 planes, each plane row 320 / 8 = 40 bytes: 32000 zero bytes.
    const std::string body(200 * 4 * 40, '\0');
    std::string form = "ILBM";
    for (auto [id, data] : {std::pair<const char*, const std::string*>{"BMHD", &bmhd},
                            {"CMAP", &cmap},
                            {"BODY", &body}}) {
        form += id;
        // The size leaves out the pad byte that may follow, as IFF requires.
        be32(form, uint32_t(data->size()));
        form += *data;
        // Chunks start at even offsets. The maps used here take 768, 900 and 1536 bytes, so none
        // of them needs the pad.
        if (data->size() % 2)
            form += '\0';
    }
    std::string out = "FORM";
    // The FORM size counts the ILBM tag and the chunks but not its own 8-byte header: 32816 for
    // 256 entries.
    be32(out, uint32_t(form.size()));
    out += form;
    // The temporary stream closes at the end of this statement, so the whole file is on disk
    // before the viewer opens it.
    std::ofstream(file, std::ios::binary) << out;
}

// Notes the DAC's first 16 colours at each look for a key, answering with `keys` in turn.
class DacLog : public pc::Console {
public:
    explicit DacLog(std::vector<uint16_t> keys) : keys_(std::move(keys)) {}
    void idle(pc::Pc& pc, pc::Idle why, uint64_t) override {
        // A look with a key still waiting is skipped, so each snapshot pairs with exactly one key.
        if (why == pc::Idle::Delay || !pc.keyboard().empty())
            return;
        if (next_ >= keys_.size())
            throw pc::SessionEnd{3};
        std::vector<std::array<uint8_t, 3>> dac(16);
        // Writing 0 to port 3C7h starts reading at colour 0. Each read of 3C9h then gives red,
        // green and blue in turn and moves on by itself, so 48 reads fetch 16 colours.
        pc.out8(0x3C7, 0);
        for (auto& rgb : dac)
            for (uint8_t& c : rgb)
                c = pc.in8(0x3C9);
        // The snapshot comes before the key is pushed: seen[0] is the palette before the first key
        // acts, seen[1] the one it leads to.
        seen.push_back(dac);
        pc.keyboard().push(keys_[next_++]);
    }
    std::vector<std::vector<std::array<uint8_t, 3>>> seen;

private:
    std::vector<uint16_t> keys_;
    std::size_t next_ = 0;
};

TEST(ShowPictureFile, ColourMapsLongerThanTheDacLoadTheirFirst256) {
    namespace fs = std::filesystem;
    // An exact fit, a map a little too long and one of twice the size.
    for (int entries : {256, 300, 512}) {
        SCOPED_TRACE("entries " + std::to_string(entries));
        fs::path dir = fs::temp_directory_path() / ("long_cmap_" + std::to_string(::getpid()));
        fs::create_directories(dir / "PICTURE");
        write_long_cmap_picture(dir / "PICTURE" / "A.IFF", entries);
        pc::PcConfig config;
        config.time = pc::TimeMode::Machine;
        config.dos.drives.push_back({'C', {dir}});
        pc::Pc pc(config);
        DacLog console({uint16_t('i'), 0x011B}); // reversed, then leave
        pc.attach_console(&console);
        kit::Kit kit(pc);
        viewer::DisplayState display;
        display.adapter = kit.adapter_class();
        viewer::PictureState picture;
        viewer::PictureContext context{pc, kit, display, picture};

        viewer::show_picture(context, "C:\\PICTURE\\A.IFF");

        ASSERT_EQ(console.seen.size(), 2u);
        for (int n = 0; n < 16; ++n) {
            // The DAC keeps 6 bits a channel, so the 8-bit values lose their low two: colour 9 is
            // (9, 4, 246) in the file and (2, 1, 61) here.
            const std::array<uint8_t, 3> straight{uint8_t(n >> 2), uint8_t(n / 2 >> 2),
                                                  uint8_t((255 - n) >> 2)};
            EXPECT_EQ(console.seen[0][size_t(n)], straight) << "colour " << n;
            // Reversed over the 256 the DAC holds: colour n shows entry 255 - n.
            const int j = 255 - n;
            // Colour 0 shows entry 255, (63, 31, 0). Reversing over all 300 entries would show
            // white there instead.
            const std::array<uint8_t, 3> reversed{uint8_t(j >> 2), uint8_t(j / 2 >> 2),
                                                  uint8_t((255 - j) >> 2)};
            EXPECT_EQ(console.seen[1][size_t(n)], reversed) << "colour " << n;
        }
        fs::remove_all(dir);
    }
}

} // namespace
