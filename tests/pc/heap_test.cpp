/*
 * Checks that heap blocks are pieces of emulated memory, taken in 16-byte paragraphs and given
 * back when their handle goes.
 */
#include "pc/clock.h"
#include "pc/heap.h"
#include "pc/memory.h"

#include <gtest/gtest.h>

namespace {

struct HeapTest : ::testing::Test {
    pc::Clock clock{pc::TimeMode::Machine};
    pc::Memory memory{clock};
    // Segments 0x1000 to 0x2000 are 0x1000 paragraphs of 16 bytes.
    pc::FarHeap heap{memory, 0x1000, 0x2000}; // 64 KB
};

TEST_F(HeapTest, BlocksComeFromConventionalMemoryAndReturnOnRelease) {
    EXPECT_EQ(heap.free_bytes(), 65536u);
    {
        pc::FarBlock a = heap.allocate(100);
        ASSERT_TRUE(a);
        EXPECT_EQ(a.address().segment, 0x1000);
        // 100 bytes round up to 7 paragraphs, 112 bytes.
        EXPECT_EQ(heap.free_bytes(), 65536u - 112); // whole paragraphs
        a.bytes()[0] = 0x5A;
        EXPECT_EQ(memory.read8(a.linear()), 0x5A);
    }
    EXPECT_EQ(heap.free_bytes(), 65536u);
}

TEST_F(HeapTest, RefusesWhatDoesNotFitAndReusesFreedGaps) {
    EXPECT_FALSE(heap.allocate(65537));
    pc::FarBlock a = heap.allocate(16 * 1024);
    pc::FarBlock b = heap.allocate(16 * 1024);
    pc::FarBlock c = heap.allocate(16 * 1024);
    ASSERT_TRUE(a && b && c);
    b.reset();
    // The freed gap and the unused tail are 16 KB each, but c lies between them, so they cannot
    // serve as one block.
    EXPECT_EQ(heap.largest_free_bytes(), 16u * 1024);
    EXPECT_EQ(heap.free_bytes(), 32u * 1024);
    pc::FarBlock d = heap.allocate(16 * 1024);
    ASSERT_TRUE(d);
    // 16 KB is 0x400 paragraphs, so b began at 0x1400.
    EXPECT_EQ(d.address().segment, 0x1400); // the freed gap
    EXPECT_FALSE(heap.allocate(16 * 1024 + 1));
}

TEST_F(HeapTest, MovedHandlesFreeOnce) {
    pc::FarBlock a = heap.allocate(1000);
    pc::FarBlock b = std::move(a);
    EXPECT_FALSE(a);
    ASSERT_TRUE(b);
    // Assigning releases the 1000-byte block b held; only the new one, rounded to 16 bytes, stays
    // taken.
    b = heap.allocate(10);
    EXPECT_EQ(heap.free_bytes(), 65536u - 16);
}

} // namespace
