/*
 * Checks what the viewer's display calls leave behind, in the adapter's registers, the planes, the
 * BIOS data area and the VideoState, without looking at pictures. Most tests set a mode first,
 * because the later calls take their row length from the state which that call fills in. Timing is
 * measured on the PC's own clock, so the speed of the host does not matter.
 */
#include "fixture.h"

#include <gtest/gtest.h>

using display_test::Fixture;

TEST(SetVideoMode, VirtualWidth752GivesBytesPerRow94AndOffset47) {
    Fixture f;
    viewer::set_video_mode(f.pc(), f.state, viewer::kMode640x350, 752, 697);
    const auto& v = f.state.video;
    EXPECT_EQ(v.screen_width, 640);
    EXPECT_EQ(v.screen_height, 350);
    EXPECT_EQ(v.virtual_width, 752);
    EXPECT_EQ(v.virtual_height, 697);
    EXPECT_EQ(v.bytes_per_row, 94);
    // The offset register counts in words, so 94 bytes are 47.
    EXPECT_EQ(f.vga().crtc(0x13), 47);
    // The BIOS geometry: 94 columns, 697 / 14 = 49 rows.
    auto& mem = f.pc().memory();
    EXPECT_EQ(mem.read8(pc::bda::kScreenColumns), 94);
    // The BIOS stores the row count less one.
    EXPECT_EQ(mem.read8(pc::bda::kScreenRowsMinus1), 48);
    EXPECT_EQ(mem.read16(pc::bda::kRegenLength), 49 * 94);
    EXPECT_EQ(f.start_address(), 0);
    EXPECT_EQ(f.pel_panning(), 0);

    // Row 2 starts at 2 * 94 = 188 and 13 / 8 adds one byte, giving 189; the remaining 5 pixels go
    // to pel panning.
    viewer::set_display_start(f.pc(), v, 13, 2);
    EXPECT_EQ(f.start_address(), 189);
    EXPECT_EQ(f.pel_panning(), 5);
    viewer::set_display_start(f.pc(), v, 0, 0);
    EXPECT_EQ(f.start_address(), 0);
    EXPECT_EQ(f.pel_panning(), 0);
    // Interrupts must be on again once the calls are done.
    EXPECT_TRUE(f.pc().interrupts_enabled());
}

TEST(SetVideoMode, BytesPerRowRoundsUp) {
    struct Case {
        int16_t width;
        uint16_t bytes_per_row;
        uint8_t offset;
    };
    // The byte count rounds up while the register matches width / 16 rounded down: 1023 pixels
    // give 128 bytes but offset 63, and 8 pixels give offset 0.
    for (auto c : {Case{320, 40, 20}, Case{321, 41, 20}, Case{1023, 128, 63}, Case{8, 1, 0}}) {
        Fixture f;
        viewer::set_video_mode(f.pc(), f.state, viewer::kMode320x200, c.width, 200);
        EXPECT_EQ(f.state.video.bytes_per_row, c.bytes_per_row) << "width " << c.width;
        EXPECT_EQ(f.vga().crtc(0x13), c.offset) << "width " << c.width;
    }
}

TEST(SetVideoMode, Bit7KeepsVideoMemoryAndWithoutItIsCleared) {
    Fixture f;
    viewer::set_video_mode(f.pc(), f.state, viewer::kMode640x350, 752, 697);
    // Planes get 11h, 22h, 33h and 44h so that a mix-up shows; the offsets include the first and
    // last byte of the plane.
    for (int p = 0; p < 4; ++p)
        for (uint32_t a : {0u, 1234u, 0xFFFFu})
            f.vga().plane(p)[a] = uint8_t(0x11 * (p + 1));
    viewer::set_video_mode(f.pc(), f.state, viewer::kMode640x350 + viewer::kKeepMemory, 752, 697);
    for (int p = 0; p < 4; ++p)
        for (uint32_t a : {0u, 1234u, 0xFFFFu})
            EXPECT_EQ(f.vga().plane(p)[a], 0x11 * (p + 1)) << "plane " << p << " at " << a;
    // The same mode without the keep bit must now wipe the values that just survived.
    viewer::set_video_mode(f.pc(), f.state, viewer::kMode640x350, 752, 697);
    for (int p = 0; p < 4; ++p)
        for (uint32_t a : {0u, 1234u, 0xFFFFu})
            EXPECT_EQ(f.vga().plane(p)[a], 0) << "plane " << p << " at " << a;
}

TEST(SetVideoMode, Mode3ChangesNoVirtualFieldButStartsAtZero) {
    Fixture f;
    viewer::set_video_mode(f.pc(), f.state, viewer::kMode640x350, 752, 697);
    viewer::set_display_start(f.pc(), f.state.video, 13, 2);
    // This has to be a copy, since the next call works on the same state object.
    viewer::VideoState before = f.state.video;
    // The 100 x 100 passed here must be ignored in a text mode.
    viewer::set_video_mode(f.pc(), f.state, 3, 100, 100);
    const auto& v = f.state.video;
    EXPECT_EQ(v.virtual_width, before.virtual_width);
    EXPECT_EQ(v.virtual_height, before.virtual_height);
    EXPECT_EQ(v.bytes_per_row, before.bytes_per_row);
    EXPECT_EQ(v.screen_width, before.screen_width);
    EXPECT_EQ(v.screen_height, before.screen_height);
    // 28h is 40 words, the 80 bytes between text rows.
    EXPECT_EQ(f.vga().crtc(0x13), 0x28) << "the BIOS's line width stays";
    EXPECT_EQ(f.pc().memory().read8(pc::bda::kScreenColumns), 80);
    EXPECT_EQ(f.start_address(), 0);
    // Text mode 3 on the VGA has 9-dot cells: x = 0 is pel panning 8.
    EXPECT_EQ(f.pel_panning(), 8);
}

TEST(SetVideoMode, OnlyAColourVgaReprogramsTheAttributeController) {
    struct Case {
        pc::Adapter adapter;
        bool colour_vga;
    };
    for (auto c : {Case{pc::Adapter::VgaColour, true}, Case{pc::Adapter::EgaColour, false},
                   Case{pc::Adapter::VgaMono, false}}) {
        SCOPED_TRACE(pc::adapter_name(c.adapter));
        Fixture f(c.adapter);
        viewer::set_video_mode(f.pc(), f.state, viewer::kMode640x350, 640, 350);
        const auto& a = f.vga().registers().attr;
        // With the palette source off the adapter shows no picture, so it must be on again after
        // any palette work.
        EXPECT_TRUE(a.palette_source);
        if (c.colour_vga) {
            for (int n = 0; n < 16; ++n)
                EXPECT_EQ(a.palette[n], n);
            // Bit 0 is graphics mode. Bit 7 takes two DAC index bits from the colour select
            // register, so with that at 0 and palette register n = n, colour n uses DAC entry n.
            EXPECT_EQ(pc::vga::reg_byte(a.mode), 0x81);
            EXPECT_EQ(a.colour_select, 0);
        } else {
            // The BIOS defaults of mode 10h, untouched.
            EXPECT_EQ(a.palette[6], 0x14);
            EXPECT_EQ(a.palette[8], 0x38);
            EXPECT_EQ(pc::vga::reg_byte(a.mode), 0x01);
        }
    }
}

TEST(SetTextMode, ClearsTheScreenAndKeepsTheVideoState) {
    Fixture f;
    viewer::set_video_mode(f.pc(), f.state, viewer::kMode640x480, 640, 480);
    viewer::VideoState before = f.state.video;
    viewer::set_text_mode(f.pc());
    EXPECT_EQ(f.pc().memory().read8(pc::bda::kVideoMode), 3);
    // A blank cell: character 20h in the low byte, attribute 07h in the high one.
    EXPECT_EQ(f.pc().memory().read16(0xB8000), 0x0720);
    EXPECT_EQ(f.state.video.bytes_per_row, before.bytes_per_row);
}

TEST(SetDisplayStart, TextModeCountsCellsAndScanLines) {
    Fixture f;
    // No mode was set through the viewer, so the row length is supplied here: 80 cells of two
    // bytes.
    f.state.video.bytes_per_row = 160;
    // 9-dot cells, 16 lines: x = 20 is column 2, pel panning 1; y = 37 is row 2, line 5.
    viewer::set_display_start(f.pc(), f.state.video, 20, 37);
    // The start address counts cells, not bytes: 2 rows of 80 plus column 2 is 162.
    EXPECT_EQ(f.start_address(), 2 * 160 / 2 + 2);
    // With 9-dot cells a panning value of 8 means no shift and 0 means one dot, so the 2 dots left
    // over from 20 - 18 give 1.
    EXPECT_EQ(f.pel_panning(), 1);
    // CRTC 08h is the first scan line shown of the top row: 37 - 2 * 16 = 5.
    EXPECT_EQ(f.vga().crtc(0x08), 5);
}

TEST(SetDisplayStart, WaitsForRetraceAndTakesAtMostTwoFrames) {
    Fixture f;
    viewer::set_video_mode(f.pc(), f.state, viewer::kMode640x480, 640, 480);
    for (int i = 0; i < 5; ++i) {
        uint64_t before = f.pc().clock().now_us();
        viewer::set_display_start(f.pc(), f.state.video, int16_t(i), 0);
        uint64_t took = f.pc().clock().now_us() - before;
        EXPECT_GT(took, 0u);
        // A frame at about 59.94 Hz lasts just under 16684 microseconds.
        EXPECT_LE(took, 2 * 16684u) << "machine time for call " << i;
    }
}

TEST(SetDacColor, WritesTheEntryWithInterruptsBackOn) {
    Fixture f;
    viewer::set_dac_color(f.pc(), 200, 63, 0x41, 7);
    const auto& c = f.vga().registers().dac.colours[200];
    EXPECT_EQ(c.r, 63);
    // 41h is 65, and its low six bits are 1.
    EXPECT_EQ(c.g, 1) << "only the low 6 bits count";
    EXPECT_EQ(c.b, 7);
    EXPECT_TRUE(f.pc().interrupts_enabled());
}

TEST(SetPaletteRegister, GoesThroughTheBios) {
    Fixture f(pc::Adapter::EgaColour);
    viewer::set_video_mode(f.pc(), f.state, viewer::kMode640x350, 640, 350);
    viewer::set_palette_register(f.pc(), 3, 0x2D);
    EXPECT_EQ(f.vga().registers().attr.palette[3], 0x2D);
    // Palette access turns the display's palette source off, so the call must end with it on.
    EXPECT_TRUE(f.vga().registers().attr.palette_source);
}

TEST(ClearVideoPlanes, ClearsAllButTheLastByteOfEachPlane) {
    Fixture f;
    viewer::set_video_mode(f.pc(), f.state, viewer::kMode640x480, 640, 480);
    for (int p = 0; p < 4; ++p)
        std::fill(f.vga().plane(p).begin(), f.vga().plane(p).end(), uint8_t(0xA5));
    // Leave the map mask on one plane, as a program drawing would.
    f.pc().out16(0x3C4, 0x0402);
    viewer::clear_video_planes(f.pc());
    for (int p = 0; p < 4; ++p) {
        EXPECT_EQ(f.vga().plane(p)[0], 0) << "plane " << p;
        EXPECT_EQ(f.vga().plane(p)[0xFFFE], 0) << "plane " << p;
        // The clear covers 65535 bytes, offsets 0 to FFFEh, so the last byte keeps its fill value.
        EXPECT_EQ(f.vga().plane(p)[0xFFFF], 0xA5) << "plane " << p;
    }
}
