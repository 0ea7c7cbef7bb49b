/*
 * Puts text or pixels into an emulated PC's video memory, has a `Painter` turn the VGA state into
 * terminal bytes, and checks those bytes by size or by what they draw on a `VtScreen`. The painter
 * remembers what it has sent, so the order of `paint` calls matters: each result depends on the
 * ones before it.
 */
#include "host/terminal/painter.h"
#include "pc/pc.h"
#include "pc/vga/vga.h"
#include "tests/terminal/vterm_screen.h"

#include <gtest/gtest.h>

namespace host::terminal {
namespace {

using test::VtScreen;

// Each test starts with a fresh PC in text mode 3, 80 by 25 cells, set through the video BIOS.
class PainterTest : public ::testing::Test {
protected:
    PainterTest() : pc_(config()) {
        pc::Regs r;
        r.ax = 0x0003;
        pc_.int10(r);
    }
    // Static because it runs while `pc_` is still to be built, and needs nothing from the fixture.
    static pc::PcConfig config() {
        pc::PcConfig c;
        c.time = pc::TimeMode::Machine;
        return c;
    }
    // A cell is two bytes, the character and then its attribute. Row 3, column 5 is cell 245, so
    // it lies at B8000h + 490. Text running past column 79 goes on in the next row.
    void put(int row, int column, const char* text, uint8_t attr) {
        for (int i = 0; text[i]; ++i) {
            uint32_t at = 0xB8000 + uint32_t((row * 80 + column + i) * 2);
            pc_.memory().write8(at, uint8_t(text[i]));
            pc_.memory().write8(at + 1, attr);
        }
    }
    pc::Pc pc_;
};

TEST_F(PainterTest, DrawsThePcTextScreenThenOnlyItsChanges) {
    Painter painter(ColourDepth::TrueColour, GraphicsKind::Blocks);
    put(3, 5, "Hello", 0x1E);
    VtScreen vt(25, 80);
    vt.feed(painter.paint(pc_.vga(), {80, 25}, false));
    EXPECT_EQ(vt.text(3, 5, 5), "Hello");
    // Attribute 1Eh is foreground 14 on background 1. The kind is asserted first because `rgb` is
    // compared next.
    ASSERT_EQ(vt.cell(3, 5).fg.kind, test::VtColour::Kind::Rgb);
    EXPECT_TRUE(vt.cell(3, 5).fg.rgb == pc_.vga().colour(14));
    EXPECT_TRUE(vt.cell(3, 5).bg.rgb == pc_.vga().colour(1));

    EXPECT_TRUE(painter.paint(pc_.vga(), {80, 25}, false).empty()) << "nothing changed";
    put(3, 5, "J", 0x1E);
    std::string change = painter.paint(pc_.vga(), {80, 25}, false);
    // One changed cell out of 2000 must not cost anything like a full frame.
    EXPECT_LT(change.size(), 100u) << change;
    vt.feed(change);
    EXPECT_EQ(vt.text(3, 5, 5), "Jello");

    std::string again = painter.paint(pc_.vga(), {80, 25}, true);
    EXPECT_NE(again.find("\x1b[2J"), std::string::npos) << "a redraw clears and draws all";
}

// `VtScreen` takes rows first, while `paint` takes columns first.
TEST_F(PainterTest, TooSmallThenLargeEnough) {
    Painter painter(ColourDepth::Ansi16, GraphicsKind::Blocks);
    put(0, 0, "Top", 0x07);
    VtScreen vt(20, 70);
    vt.feed(painter.paint(pc_.vga(), {70, 20}, false));
    EXPECT_EQ(vt.text(0, 0, 29), "Terminal is 70x20; need 80x25");
    EXPECT_TRUE(painter.paint(pc_.vga(), {70, 20}, false).empty()) << "message sent once";
    vt.resize(25, 80);
    vt.feed(painter.paint(pc_.vga(), {80, 25}, false));
    // The message is 29 characters long, so the 26 blanks after "Top" prove that its tail was
    // wiped.
    EXPECT_EQ(vt.text(0, 0, 29), "Top" + std::string(26, ' '));
}

// Mode 12h with a different fine pattern in each plane: every pixel counts.
void fine_picture(pc::Pc& pc) {
    pc::Regs r;
    r.ax = 0x0012;
    pc.int10(r);
    for (int plane = 0; plane < 4; ++plane) {
        // The low byte selects the sequencer's map mask register and the high byte the plane:
        // plane 2 gives 0402h. Without this the four patterns would overwrite each other.
        pc.out16(0x3C4, uint16_t(0x02 | (0x100 << plane)));
        for (uint32_t i = 0; i < 80 * 480; ++i)
            pc.memory().write8(0xA0000 + i, uint8_t((i * (2 * plane + 3)) ^ (i / 80 * 7)));
    }
    // Opens all four planes for writing again.
    pc.out16(0x3C4, 0x0F02);
}

TEST_F(PainterTest, CoarsePicturesCostFarLessAndAreDrawnWholeWhenAskedAgain) {
    fine_picture(pc_);
    for (GraphicsKind kind : {GraphicsKind::Blocks, GraphicsKind::Sixel, GraphicsKind::Kitty}) {
        SCOPED_TRACE(int(kind));
        Painter whole(ColourDepth::TrueColour, kind);
        whole.set_cell_shape({8, 16});
        // The full size comes from a painter of its own, so that the other one's first frame is a
        // coarse one.
        size_t full = whole.paint(pc_.vga(), {80, 25}, false).size();

        Painter painter(ColourDepth::TrueColour, kind);
        painter.set_cell_shape({8, 16});
        painter.set_detail(4);
        size_t coarse = painter.paint(pc_.vga(), {80, 25}, false).size();
        EXPECT_TRUE(painter.coarse());
        EXPECT_LT(coarse * 2, full) << "coarse " << coarse << ", whole " << full;
        // The same picture again at every pixel is sent, then no more.
        painter.set_detail(1);
        // The PC's picture has not changed, so only the finer detail can cause this output.
        EXPECT_GT(painter.paint(pc_.vga(), {80, 25}, false).size(), coarse);
        EXPECT_FALSE(painter.coarse());
        EXPECT_TRUE(painter.paint(pc_.vga(), {80, 25}, false).empty());
    }
}

} // namespace
} // namespace host::terminal
