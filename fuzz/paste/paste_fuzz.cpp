// Any bytes as the sources of a paste (each source the same bytes), the settings taken from
// the last bytes: the compositor must stay inside its buffers, and a picture it writes must
// read back whole at the target size.

#include "io/memory_stream.h"
#include "viewer/image/ilbm.h"
#include "viewer/paste/paste.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace vi = viewer::image;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 8)
        return 0;
    const std::uint8_t* p = data + size - 8;
    const viewer::Resolution target = viewer::kResolutions[p[0] % viewer::kResolutions.size()];
    viewer::PasteSettings s;
    s.target_width = target.width;
    s.target_height = target.height;
    s.scale = p[1] == 255 ? 9999 : std::int16_t(1 + p[1] % 16);
    s.source_count = std::uint16_t(1 + p[2] % viewer::kPasteSources);
    std::vector<std::unique_ptr<io::MemoryInputStream>> in;
    for (int k = 0; k < s.source_count; ++k) {
        s.x_pos[k] = std::int16_t(std::int8_t(p[3 + k]) * 8);
        s.y_pos[k] = std::int16_t(std::int8_t(p[7 - k]) / 4);
        in.push_back(std::make_unique<io::MemoryInputStream>(std::span(data, size)));
        s.sources[k] = in.back().get();
    }
    io::MemoryOutputStream out;
    s.destination = &out;
    std::vector<std::uint8_t> work(viewer::paste_work_bytes(s.target_width));
    if (viewer::paste_compose(s, work) != 0)
        return 0;

    io::MemoryInputStream back(out.bytes());
    vi::ImageDescriptor d;
    vi::ColourMap map;
    if (vi::iff_read_header(back, d, map) != 0 || d.width != s.target_width ||
        d.height != s.target_height || d.planes != 4)
        std::abort();
    vi::RowBuffer row;
    for (int r = 0; r < 4 * d.height; ++r)
        if (vi::iff_read_row(back, d, row) != 0)
            std::abort();
    return 0;
}
