/*
 * Checks extended memory at two levels. The XmsTest cases use a bare 1024 KB pool over plain
 * memory and cover allocation, moves, error codes and the register interface. The XmsVideo cases
 * build whole machines in a planar graphics mode and look at the video planes, or at the display's
 * generation counter, after bytes have been copied into segment A000h.
 */
#include "pc/clock.h"
#include "pc/memory.h"
#include "pc/pc.h"
#include "pc/vga/vga.h"
#include "pc/xms.h"

#include <gtest/gtest.h>

namespace {

// The order of the members matters: they are built from top to bottom, and each one is handed the
// one before it.
struct XmsTest : ::testing::Test {
    pc::Clock clock{pc::TimeMode::Machine};
    pc::Memory memory{clock};
    pc::Xms xms{memory, 1024};
};

TEST_F(XmsTest, AllocationsComeOffTheFreeFigure) {
    EXPECT_EQ(xms.query_free().largest, 1024);
    auto h = xms.allocate(300);
    ASSERT_TRUE(h);
    EXPECT_EQ(h.error(), pc::XmsError::None);
    EXPECT_EQ(xms.query_free().largest, 724);
    // 1024 - 300 leaves 724 KB, so 725 is the smallest request that has to fail.
    auto too_big = xms.allocate(725);
    EXPECT_FALSE(too_big);
    EXPECT_EQ(too_big.error(), pc::XmsError::OutOfMemory);
    EXPECT_TRUE(xms.free(*h));
    // The first free ends the handle's life, so a second one is an error and must not add to the
    // free total.
    EXPECT_EQ(xms.free(*h).error(), pc::XmsError::InvalidHandle);
    EXPECT_EQ(xms.query_free().total, 1024);
}

TEST_F(XmsTest, FreeFigureIsCappedAtWhatXms2CanReport) {
    // The figure has to fit a 16-bit register, so a pool of 200000 KB shows as 65535.
    pc::Xms big(memory, 200000);
    EXPECT_EQ(big.query_free().largest, 65535);
}

TEST_F(XmsTest, MovesReachConventionalMemoryThroughSegmentOffset) {
    uint16_t h = *xms.allocate(4);
    // 12340h is 1234:0000 as a linear address, 1234h * 16 + 0. With handle 0 a move reads its
    // offset as such a pair, segment in the high word, so 20000010h below means 2000:0010, or
    // 20010h.
    for (int i = 0; i < 16; ++i)
        memory.write8(0x12340 + i, uint8_t(i + 1));
    // Up into the block at offset 100, from 1234:0000.
    EXPECT_EQ(xms.move({16, 0, 0x12340000, h, 100}).error(), pc::XmsError::None);
    // Back down to 2000:0010.
    EXPECT_EQ(xms.move({16, h, 100, 0, 0x20000010}).error(), pc::XmsError::None);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(memory.read8(0x20010 + i), i + 1) << i;
}

TEST_F(XmsTest, MovesAreChecked) {
    uint16_t h = *xms.allocate(1);
    struct Case {
        pc::XmsMove move;
        pc::XmsError error;
    };
    // The block holds 1024 bytes. An odd length such as 3 is refused. 1024 bytes from offset 2
    // would end at 1026, and since the offset itself lies inside, the length gets the blame;
    // offsets 2000 and 1025 lie outside and are blamed themselves. Handle 77 was not given out.
    // The last row copies exactly the whole block, which is allowed.
    const Case cases[] = {
        {{3, 0, 0, h, 0}, pc::XmsError::InvalidLength},
        {{1024, 0, 0, h, 2}, pc::XmsError::InvalidLength},
        {{2, 0, 0, h, 2000}, pc::XmsError::InvalidDestOffset},
        {{2, 0, 0, 77, 0}, pc::XmsError::InvalidDestHandle},
        {{2, 77, 0, 0, 0}, pc::XmsError::InvalidSourceHandle},
        {{2, h, 1025, 0, 0}, pc::XmsError::InvalidSourceOffset},
        {{1024, h, 0, 0, 0x10000000}, pc::XmsError::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(xms.move(c.move).error(), c.error)
            << "length " << c.move.length << " from " << c.move.source_handle << ":"
            << c.move.source_offset << " to " << c.move.dest_handle << ":" << c.move.dest_offset;
}

TEST_F(XmsTest, EntryPointSpeaksInRegisters) {
    // AH carries the function number and the same register set serves every call, so each step
    // sets again the registers it depends on.
    pc::Regs r;
    r.ax = 0x0800;
    xms.call(r);
    EXPECT_EQ(r.ax, 1024);
    EXPECT_EQ(r.dx, 1024);
    r.ax = 0x0900;
    r.dx = 2000;
    xms.call(r);
    // Failure is AX = 0 with the reason in BL; here 2000 KB were asked of a pool of 1024.
    EXPECT_EQ(r.ax, 0);
    EXPECT_EQ(r.bl(), 0xA0);
    r.ax = 0x0900;
    r.dx = 16;
    xms.call(r);
    EXPECT_EQ(r.ax, 1);
    uint16_t handle = r.dx;
    // A move structure at 3000:0000: 4 bytes from 1000:0000 into the block.
    memory.write32(0x30000, 4);
    // The fields follow each other without padding: length at 0, source handle at 4, source offset
    // at 6, destination handle at 10, destination offset at 12. DS:SI points to the first.
    memory.write16(0x30004, 0);
    memory.write32(0x30006, 0x10000000);
    memory.write16(0x3000A, handle);
    memory.write32(0x3000C, 0);
    r.ax = 0x0B00;
    r.ds = 0x3000;
    r.si = 0;
    xms.call(r);
    EXPECT_EQ(r.ax, 1);
    r.ax = 0x0A00;
    r.dx = handle;
    xms.call(r);
    EXPECT_EQ(r.ax, 1);
}

// A move into A000:xxxx is CPU writes through the card: the sequencer's map mask picks the
// planes and the graphics controller's write logic applies, byte for byte as single writes.
TEST(XmsVideo, MovesToTheVideoWindowGoThroughTheCardsWriteLogic) {
    struct Case {
        const char* what;
        uint8_t map_mask;
        uint8_t bit_mask;
        uint8_t write_mode;
        uint8_t function; // GR3 bits 3-4
        uint8_t enable_set_reset;
        uint16_t offset; // within segment A000h
    };
    const Case cases[] = {
        {"one plane", 0x04, 0xFF, 0, 0, 0x00, 0x6D60},
        {"all planes", 0x0F, 0xFF, 0, 0, 0x00, 0},
        {"no plane", 0x00, 0xFF, 0, 0, 0x00, 0x100},
        {"bit mask", 0x0F, 0x3C, 0, 0, 0x00, 0x200},
        {"xor with the latches", 0x03, 0xFF, 0, 3, 0x00, 0x300},
        {"set/reset on plane 1", 0x0F, 0xFF, 0, 0, 0x02, 0x400},
        {"write mode 2", 0x0F, 0xFF, 2, 0, 0x00, 0x500},
        {"to the last bytes of the window", 0x0F, 0xFF, 0, 0, 0x00, 0xFF00},
    };
    // 37 is odd, so i * 37 + 11 takes each of the 256 byte values once, and a lost or misplaced
    // byte shows.
    std::vector<uint8_t> pattern(256);
    for (size_t i = 0; i < pattern.size(); ++i)
        pattern[i] = uint8_t(i * 37 + 11);
    for (const Case& c : cases) {
        // Each call builds a new machine and sets it up identically, so the two results can differ
        // only by the way the bytes were written.
        auto run = [&](bool through_xms) {
            pc::PcConfig config;
            config.time = pc::TimeMode::Machine;
            config.xms_kb = 64;
            auto machine = std::make_unique<pc::Pc>(config);
            pc::Regs r;
            r.ax = 0x000D;
            machine->int10(r);
            // The planes start with different contents, so a write to a plane that the case should
            // leave alone has something to disturb.
            for (int p = 0; p < 4; ++p)
                for (size_t i = 0; i < 0x10000; i += 7)
                    machine->vga().plane(p)[i] = uint8_t(p * 50 + i);
            // This has to follow the fill, because it is the planes' contents at this address that
            // get latched.
            machine->memory().read8(0xA0000 + c.offset + 5); // loads the latches
            // A word written to an index port holds the register number in its low byte and the
            // value in its high byte: map mask 04h goes out as 0402h.
            machine->out16(0x3C4, uint16_t(0x02 | c.map_mask << 8));
            machine->out16(0x3CE, uint16_t(0x08 | c.bit_mask << 8));
            machine->out16(0x3CE, uint16_t(0x05 | c.write_mode << 8));
            machine->out16(0x3CE, uint16_t(0x03 | (c.function << 3) << 8));
            // The set/reset value is 1 for all four planes, but the next write chooses which
            // planes use it: with 02h, plane 1 gets FFh while the others get the CPU's byte.
            machine->out16(0x3CE, uint16_t(0x00 | 0x0F << 8));
            machine->out16(0x3CE, uint16_t(0x01 | c.enable_set_reset << 8));
            uint32_t target = 0xA0000 + c.offset;
            if (through_xms) {
                pc::Xms& xms = *machine->xms();
                uint16_t h = *xms.allocate(1);
                machine->memory().copy_in(0x30000, pattern);
                EXPECT_TRUE(xms.move({256, 0, 0x30000000, h, 0}));
                // The segment goes in the high word: offset 6D60h gives A0006D60h, the same place
                // as the linear address in target.
                EXPECT_TRUE(xms.move({256, h, 0, 0, 0xA0000000u | c.offset}));
            } else {
                for (size_t i = 0; i < pattern.size(); ++i)
                    machine->memory().write8(target + uint32_t(i), pattern[i]);
            }
            return machine;
        };
        auto moved = run(true);
        auto written = run(false);
        // Whole planes are compared, not just the 256 bytes, so a stray write elsewhere fails too.
        for (int p = 0; p < 4; ++p) {
            auto a = moved->vga().plane(p);
            auto b = written->vga().plane(p);
            EXPECT_TRUE(std::equal(a.begin(), a.end(), b.begin())) << c.what << ", plane " << p;
        }
        // Two machines that both wrote nothing would also be equal, so the plain one-plane case
        // checks that plane 2, bit 04h of the mask, really holds the pattern.
        if (c.map_mask == 0x04 && c.bit_mask == 0xFF) {
            EXPECT_TRUE(std::equal(pattern.begin(), pattern.end(),
                                   moved->vga().plane(2).begin() + c.offset))
                << c.what;
        }
    }
}

// Drawing into a page the display does not show changes nothing that shows; drawing into
// the shown one does.
TEST(XmsVideo, OnlyWritesToTheShownPageChangeTheDisplay) {
    pc::PcConfig config;
    config.time = pc::TimeMode::Machine;
    pc::Pc machine(config);
    pc::Regs r;
    r.ax = 0x000D;
    machine.int10(r);
    // A page of this mode takes 320 * 200 / 8 = 8000 bytes in each plane. The first copy starts at
    // 6D60h, which is 28000, well clear of the page at 0.
    std::vector<uint8_t> frame(8000, 0x5A);
    machine.out16(0x3C4, 0x0F02);
    // Read after the mode set and the port write, so that only the copies below can account for a
    // change.
    uint64_t before = machine.vga().generation();
    machine.memory().copy_in(0xA0000 + 0x6D60, frame);
    EXPECT_EQ(machine.vga().generation(), before) << "page B is not shown";
    machine.memory().copy_in(0xA0000, frame);
    EXPECT_NE(machine.vga().generation(), before) << "page A is";
}

} // namespace
