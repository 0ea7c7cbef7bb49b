#include "host/terminal/graphics.h"

#include "host/terminal/decimal.h"
#include "host/terminal/indexed_picture.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

namespace host::terminal {

namespace {

// The indexed picture scaled to w × h by nearest pixel.
std::vector<uint8_t> scale(const IndexedPicture& img, int w, int h) {
    std::vector<uint8_t> out(size_t(w) * size_t(h));
    std::vector<int> xs(static_cast<size_t>(w));
    for (int x = 0; x < w; ++x)
        xs[size_t(x)] = int(int64_t(x) * img.width / w);
    for (int y = 0; y < h; ++y) {
        const uint8_t* src = &img.pixels[size_t(int64_t(y) * img.height / h) * img.width];
        uint8_t* dst = &out[size_t(y) * w];
        for (int x = 0; x < w; ++x)
            dst[x] = src[xs[size_t(x)]];
    }
    return out;
}

// Each `across` x `down` block in the colour of its top-left pixel; `down` divides 6, so
// no block spans two bands.
void coarsen_blocks(std::vector<uint8_t>& pixels, int w, int h, int across, int down) {
    for (int y = 0; y < h; ++y) {
        uint8_t* row = &pixels[size_t(y) * w];
        if (y % down != 0) {
            std::memcpy(row, row - size_t(y % down) * w, size_t(w));
            continue;
        }
        for (int x = 0; x < w; ++x)
            if (x % across != 0)
                row[x] = row[x - x % across];
    }
}

// Set bits in `n` six-row patterns, eight at a time.
int pixels_in(const uint8_t* row, int n) {
    uint64_t total = 0;
    int x = 0;
    for (; x + 8 <= n; x += 8) {
        uint64_t v;
        std::memcpy(&v, row + x, 8);
        total += static_cast<uint64_t>(std::popcount(v));
    }
    for (; x < n; ++x)
        total += static_cast<uint64_t>(std::popcount(row[x]));
    return int(total);
}

// Adds a drawn colour's rows to what later colours must leave alone, and clears them for
// the next band.
void mark_taken(uint8_t* taken, uint8_t* must, int n) {
    int x = 0;
    for (; x + 8 <= n; x += 8) {
        uint64_t t, m;
        std::memcpy(&t, taken + x, 8);
        std::memcpy(&m, must + x, 8);
        t |= m;
        std::memcpy(taken + x, &t, 8);
    }
    for (; x < n; ++x)
        taken[x] |= must[x];
    std::memset(must, 0, size_t(n));
}

// One sixel character repeated `count` times, with the repeat introducer when it saves.
void append_run(std::string& out, char c, int count) {
    if (count > 3) {
        out += '!';
        append_decimal(out, count);
        out += c;
    } else {
        out.append(size_t(count), c);
    }
}

int percent(uint8_t v) {
    return (v * 100 + 127) / 255;
}

// One band of six rows (fewer at the bottom) and what it needs per colour.
struct Band {
    int lines = 6;
    std::vector<uint8_t> bits;  // per colour and column: the rows of that colour
    std::vector<uint8_t> seen;  // colours present
    std::vector<int> count;     // pixels of each colour
    std::vector<int> last;      // last column holding each colour
    std::vector<uint8_t> taken; // per column: rows of colours already drawn
    std::vector<int> order;     // colours present, most pixels first
};

// Draws one colour of a band. A later colour paints over this one, so the rows of colours
// still to come may be set or not, whichever makes longer runs; rows of colours already
// drawn must stay clear. Each run is as long as one character can serve it.
void append_colour(std::string& out, const Band& band, const uint8_t* must, int end) {
    const uint8_t all = uint8_t((1 << band.lines) - 1);
    int x = 0;
    while (x < end) {
        uint8_t set = must[x];
        uint8_t may = uint8_t(all & ~band.taken[size_t(x)]);
        int run = x + 1;
        while (run < end) {
            uint8_t set2 = uint8_t(set | must[run]);
            uint8_t may2 = uint8_t(may & ~band.taken[size_t(run)]);
            if (set2 & ~may2)
                break;
            set = set2;
            may = may2;
            ++run;
        }
        append_run(out, char(63 + set), run - x);
        x = run;
    }
}

} // namespace

std::string sixel_image(const pc::PixelFrame& frame, int w, int h, int detail) {
    if (w <= 0 || h <= 0 || frame.width <= 0 || frame.height <= 0 ||
        frame.rgba.size() < size_t(frame.width) * size_t(frame.height) * 4)
        return {};
    IndexedPicture img;
    index_picture(frame, img);
    std::vector<uint8_t> pixels = scale(img, w, h);
    if (detail > 1) {
        int down = detail >= 6 ? 6 : detail >= 3 ? 3 : 2;
        coarsen_blocks(pixels, w, h, detail, down);
    }
    const int colours = int(img.colours.size());

    std::string out;
    out.reserve(size_t(w) * size_t(h) / 6 + 1024);
    // P2=1: pixels left at 0 keep what is there. Raster attributes: 1:1 pixels, the size.
    out += "\x1bP0;1;0q\"1;1;";
    append_decimal(out, w);
    out += ';';
    append_decimal(out, h);
    for (int c = 0; c < colours; ++c) {
        out += '#';
        append_decimal(out, c);
        out += ";2;";
        append_decimal(out, percent(img.colours[size_t(c)].r));
        out += ';';
        append_decimal(out, percent(img.colours[size_t(c)].g));
        out += ';';
        append_decimal(out, percent(img.colours[size_t(c)].b));
    }

    Band band;
    band.bits.assign(size_t(colours) * size_t(w), 0);
    band.seen.assign(size_t(colours), 0);
    band.count.assign(size_t(colours), 0);
    band.last.assign(size_t(colours), -1);
    band.taken.assign(size_t(w), 0);
    for (int top = 0; top < h; top += 6) {
        band.lines = std::min(6, h - top);
        // Only stores per pixel; counts and extents come after, from the bits.
        for (int k = 0; k < band.lines; ++k) {
            const uint8_t* src = &pixels[size_t(top + k) * w];
            for (int x = 0; x < w; ++x) {
                const size_t c = src[x];
                band.bits[c * size_t(w) + size_t(x)] |= uint8_t(1 << k);
                band.seen[c] = 1;
            }
        }
        band.order.clear();
        for (int c = 0; c < colours; ++c) {
            if (!band.seen[size_t(c)])
                continue;
            band.seen[size_t(c)] = 0;
            const uint8_t* row = &band.bits[size_t(c) * size_t(w)];
            int last = w - 1;
            while (row[last] == 0)
                --last;
            band.count[size_t(c)] = pixels_in(row, last + 1);
            band.last[size_t(c)] = last;
            band.order.push_back(c);
        }
        // The rarest colours first: they paint freely over the commoner ones still to come,
        // which then carry the detail (measured a few per cent smaller than the reverse).
        std::stable_sort(band.order.begin(), band.order.end(), [&](int a, int b) {
            return band.count[size_t(a)] < band.count[size_t(b)];
        });
        std::fill(band.taken.begin(), band.taken.end(), uint8_t(0));
        for (size_t i = 0; i < band.order.size(); ++i) {
            const int c = band.order[i];
            uint8_t* must = &band.bits[size_t(c) * size_t(w)];
            const int end = band.last[size_t(c)] + 1;
            if (i > 0)
                out += '$'; // back to the band's start for the next colour
            out += '#';
            append_decimal(out, c);
            append_colour(out, band, must, end);
            mark_taken(band.taken.data(), must, end);
        }
        if (top + 6 < h)
            out += '-';
    }
    out += "\x1b\\";
    return out;
}

} // namespace host::terminal
