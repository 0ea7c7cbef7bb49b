#include "pc/clock.h"
#include "pc/memory.h"
#include "pc/xms.h"

#include <gtest/gtest.h>

namespace {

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
    auto too_big = xms.allocate(725);
    EXPECT_FALSE(too_big);
    EXPECT_EQ(too_big.error(), pc::XmsError::OutOfMemory);
    EXPECT_TRUE(xms.free(*h));
    EXPECT_EQ(xms.free(*h).error(), pc::XmsError::InvalidHandle);
    EXPECT_EQ(xms.query_free().total, 1024);
}

TEST_F(XmsTest, FreeFigureIsCappedAtWhatXms2CanReport) {
    pc::Xms big(memory, 200000);
    EXPECT_EQ(big.query_free().largest, 65535);
}

TEST_F(XmsTest, MovesReachConventionalMemoryThroughSegmentOffset) {
    uint16_t h = *xms.allocate(4);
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
    pc::Regs r;
    r.ax = 0x0800;
    xms.call(r);
    EXPECT_EQ(r.ax, 1024);
    EXPECT_EQ(r.dx, 1024);
    r.ax = 0x0900;
    r.dx = 2000;
    xms.call(r);
    EXPECT_EQ(r.ax, 0);
    EXPECT_EQ(r.bl(), 0xA0);
    r.ax = 0x0900;
    r.dx = 16;
    xms.call(r);
    EXPECT_EQ(r.ax, 1);
    uint16_t handle = r.dx;
    // A move structure at 3000:0000: 4 bytes from 1000:0000 into the block.
    memory.write32(0x30000, 4);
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

} // namespace
