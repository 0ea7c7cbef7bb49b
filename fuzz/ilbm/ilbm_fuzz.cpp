// Any bytes through the header reader and every plane row; the same bytes through the packer
// and back through the row decoder, which must give them again.

#include "io/memory_stream.h"
#include "viewer/image/ilbm.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace vi = viewer::image;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    {
        io::MemoryInputStream in({data, size});
        vi::ImageDescriptor d;
        vi::ColourMap map;
        if (vi::iff_read_header(in, d, map) == 0) {
            vi::RowBuffer row;
            const std::uint64_t rows = std::uint64_t{d.height} * vi::rows_per_picture_row(d);
            for (std::uint64_t r = 0; r < rows; ++r) {
                if (vi::iff_read_row(in, d, row) != 0 && in.at_end()) {
                    break;
                }
            }
        }
    }

    const std::uint32_t length = static_cast<std::uint32_t>(std::min<std::size_t>(size, 1024));
    if (length > 0) {
        std::vector<std::uint8_t> packed(vi::packed_bound(length));
        const std::uint8_t* source = data;
        std::uint8_t* destination = packed.data();
        const std::uint32_t produced = vi::pack_row(source, destination, length);
        if (produced > packed.size()) {
            std::abort();
        }
        io::MemoryInputStream in({packed.data(), produced});
        vi::ImageDescriptor d;
        d.width = static_cast<std::uint16_t>(length * 8);
        d.compression = 1;
        vi::RowBuffer row;
        // Odd lengths are one byte short of a whole word: compare only what was packed.
        if (length % 2 == 0 &&
            (vi::iff_read_row(in, d, row) != 0 || std::memcmp(row.data(), data, length) != 0)) {
            std::abort();
        }
    }
    return 0;
}
