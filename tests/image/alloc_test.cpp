// A colour table that cannot be allocated is not read into.

#include "io/memory_stream.h"
#include "tests/image/iff_bytes.h"
#include "viewer/image/ilbm.h"

#include <gtest/gtest.h>

#include <new>

namespace {
// Set by the test to make the next array allocation that may fail, fail.
thread_local bool refuse_nothrow_array = false;
} // namespace

// The reader allocates its table with the non-throwing array form; the replacement forwards to
// the ordinary allocator unless told to refuse.
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    if (refuse_nothrow_array) {
        refuse_nothrow_array = false;
        return nullptr;
    }
    try {
        return ::operator new[](size);
    } catch (...) {
        return nullptr;
    }
}

namespace vi = viewer::image;
using namespace image_test;

namespace {

TEST(Ilbm, ColourTableThatCannotBeAllocatedIsPassedOver) {
    Bytes data{0xB0, 0};
    const Bytes file = form("ILBM", {bmhd({}), chunk("CMAP", colours(16)), chunk("BODY", data)});
    io::MemoryInputStream in(file);
    vi::ImageDescriptor d;
    vi::ColourMap map;
    refuse_nothrow_array = true;
    EXPECT_EQ(vi::iff_read_header(in, d, map), 0);
    EXPECT_FALSE(refuse_nothrow_array) << "the reader did not allocate the way this test expects";
    EXPECT_EQ(map.colours, nullptr);
    EXPECT_EQ(map.entries, 0);
    EXPECT_EQ(d.width, 16);
    EXPECT_EQ(in.get(), 0xB0) << "the stream is not at the BODY data";
}

} // namespace
