// playback_help with the kit's help set up: category 9 over the graphics screen, then the
// sequence's mode again with video memory kept.

#include "help_bytes.h"
#include "temp_directory.h"
#include "tests/kit/kit_fixture.h"

#include "kit/help.h"
#include "pc/keycodes.h"
#include "pc/vga/vga.h"
#include "viewer/sequence/animate.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// Puts a help file with categories 12 and 9 on a temporary drive C:, starts the kit on it, and
// calls playback_help from graphics mode 0Dh. Drive stands before KitTest in the fixture's base
// list because bases are built in that order: the directory must exist when config(root) maps it.
// The test marks one byte of video memory, reads the screen while the help waits for its key, then
// checks mode, byte and windows.
struct Drive : test::TempDirectory {
    Drive() : TempDirectory("help_playback_") {
        std::ofstream(root / "VRLNDPC.HLP", std::ios::binary) << test::help_file_bytes(
            {"*I\n",
             {{12, "Main menu", "Main help\n*E\n"}, {9, "Playback", "Playback help\n*E\n"}},
             true});
    }
};

class PlaybackHelpTest : protected Drive, public kit::test::KitTest {
protected:
    PlaybackHelpTest() : KitTest(config(root)) {}
    static pc::PcConfig config(const fs::path& root) {
        pc::PcConfig c = machine_config();
        c.dos.drives = {{'C', {root}}};
        return c;
    }
};

TEST_F(PlaybackHelpTest, ShowsCategory9AndGoesBackToTheSequenceModeWithMemoryKept) {
    kit::Help help(*kit_);
    ASSERT_TRUE(help.set_up({.file_name = "vrlndpc.hlp"}));
    viewer::DisplayState display;
    display.adapter = kit::AdapterClass::VgaColour;
    viewer::SequenceValues values;
    values.sequence_mode = 0x0D;
    viewer::SequenceContext c{*pc_, *kit_, display, values, [] {}};
    pc::Regs mode;
    mode.ax = 0x000D;
    pc_->int10(mode);
    // A byte of plane 3 far from what text mode touches: it must survive.
    pc_->out8(0x3C4, 0x02);
    // Sequencer register 2 masks the planes a write reaches; 8 is bit 3, so plane 3 alone.
    pc_->out8(0x3C5, 0x08);
    pc_->memory().write8(0xA0000 + 0x6000, 0x5A);
    kit_->set_help_key(0); // as playback has it
    // Set to the other category, so that seeing category 9 shows playback_help chose it.
    kit_->set_help_category(12);

    std::vector<std::string> seen;
    feeder_.on_key_wait = [&] { seen.push_back(text(1, 1, 13) + "|" + text(0, 36, 8)); };
    type({pc::key::kEsc});
    viewer::playback_help(c);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], "Playback help|[ Help ]");
    EXPECT_EQ(pc_->memory().read8(0x449), 0x0D) << "the sequence mode again";
    pc_->out8(0x3CE, 0x04);
    // Reads choose their plane by number, not by mask, so plane 3 is 3 here.
    pc_->out8(0x3CF, 0x03);
    EXPECT_EQ(pc_->memory().read8(0xA0000 + 0x6000), 0x5A);
    EXPECT_EQ(kit_->open_window_count(), 0);
}

} // namespace
