#include "host/terminal/graphics.h"

#include "host/terminal/indexed_picture.h"

#include <algorithm>
#include <array>
#include <vector>

namespace host::terminal {

namespace {

// The source span [begin, end) that output position i of n covers in a source of size s.
struct Span {
    int begin, end;
};
std::vector<Span> spans(int n, int s) {
    std::vector<Span> out(size_t(std::max(n, 0)));
    for (int i = 0; i < n; ++i) {
        int b = int(int64_t(i) * s / n);
        int e = int(int64_t(i + 1) * s / n);
        out[size_t(i)] = {b, std::max(e, b + 1)};
    }
    return out;
}

} // namespace

Placement fit_four_by_three(TermSize size, CellShape cell, int spare_rows) {
    int rows_avail = std::max(1, size.rows - spare_rows);
    int64_t area_w = int64_t(size.columns) * cell.width_px;
    int64_t area_h = int64_t(rows_avail) * cell.height_px;
    // Width in pixels of the largest 4:3 rectangle.
    int64_t w = std::min(area_w, area_h * 4 / 3);
    int64_t h = w * 3 / 4;
    Placement p;
    p.columns =
        std::max(1, int(std::min<int64_t>(size.columns, (w + cell.width_px / 2) / cell.width_px)));
    p.rows =
        std::max(1, int(std::min<int64_t>(rows_avail, (h + cell.height_px / 2) / cell.height_px)));
    p.top = (rows_avail - p.rows) / 2;
    p.left = (size.columns - p.columns) / 2;
    return p;
}

uint8_t nearest_pc_colour(pc::Rgb c) {
    int best = 0;
    int best_d = 1 << 30;
    for (int i = 0; i < 16; ++i) {
        int dr = int(c.r) - pc::kStandardColours[i].r;
        int dg = int(c.g) - pc::kStandardColours[i].g;
        int db = int(c.b) - pc::kStandardColours[i].b;
        int d = dr * dr * 3 + dg * dg * 4 + db * db * 2;
        if (d < best_d) {
            best_d = d;
            best = i;
        }
    }
    return uint8_t(best);
}

namespace {

// Cells of the fitted grid with the source spans each half cell covers.
struct BlockLayout {
    int columns = 0;
    int rows = 0;
    std::vector<Span> xs;
    std::vector<Span> ys; // two per row: upper half, lower half
};

// Each half cell as the average of the pixels it covers: for pictures of too many colours
// for a palette.
void average_blocks(const pc::PixelFrame& frame, const BlockLayout& at, CellGrid& grid) {
    // Column sums of one output row's source lines, then averaged over each span.
    std::vector<uint32_t> sums(size_t(frame.width) * 3);
    std::vector<pc::Rgb> line(size_t(at.columns));
    std::vector<pc::Rgb> upper(size_t(at.columns));
    uint8_t last_index = 0;
    pc::Rgb last_rgb{1, 2, 3};
    auto index_of = [&](pc::Rgb c) {
        if (!(c == last_rgb)) {
            last_rgb = c;
            last_index = nearest_pc_colour(c);
        }
        return last_index;
    };
    for (int y = 0; y < at.rows * 2; ++y) {
        std::fill(sums.begin(), sums.end(), 0u);
        const Span sy = at.ys[size_t(y)];
        for (int sy_i = sy.begin; sy_i < sy.end; ++sy_i) {
            const uint8_t* src = &frame.rgba[size_t(sy_i) * size_t(frame.width) * 4];
            for (int x = 0; x < frame.width; ++x) {
                sums[size_t(x) * 3] += src[x * 4];
                sums[size_t(x) * 3 + 1] += src[x * 4 + 1];
                sums[size_t(x) * 3 + 2] += src[x * 4 + 2];
            }
        }
        for (int x = 0; x < at.columns; ++x) {
            const Span sx = at.xs[size_t(x)];
            uint32_t r = 0, g = 0, b = 0;
            for (int i = sx.begin; i < sx.end; ++i) {
                r += sums[size_t(i) * 3];
                g += sums[size_t(i) * 3 + 1];
                b += sums[size_t(i) * 3 + 2];
            }
            uint32_t n = uint32_t((sx.end - sx.begin) * (sy.end - sy.begin));
            line[size_t(x)] = {uint8_t((r + n / 2) / n), uint8_t((g + n / 2) / n),
                               uint8_t((b + n / 2) / n)};
        }
        if (y % 2 == 0) {
            upper.swap(line);
            continue;
        }
        for (int x = 0; x < at.columns; ++x) {
            Cell& c = grid.at(y / 2, x);
            c.ch = U'\u2580';
            c.fg = upper[size_t(x)];
            c.bg = line[size_t(x)];
            c.fg_index = index_of(c.fg);
            c.bg_index = index_of(c.bg);
            c.blink = false;
        }
    }
}

// A half cell's look: its commonest colour, or the even mix of it and the second
// commonest when that covers a quarter or more of the two. Dithered areas keep their
// shade while neighbouring cells mostly come out the same, so the renderer sends far
// fewer colour changes than for exact averages (quarter steps measured 13% more bytes on
// a dithered frame); a flat area is its own colour exactly.
struct HalfCell {
    pc::Rgb rgb;
    uint8_t index; // the commonest colour's PC colour, what a 16-colour terminal shows
};

pc::Rgb mix(pc::Rgb a, pc::Rgb b) {
    auto one = [](uint8_t p, uint8_t q) { return uint8_t((p + q + 1) / 2); };
    return {one(a.r, b.r), one(a.g, b.g), one(a.b, b.b)};
}

void palette_blocks(const IndexedPicture& img, const BlockLayout& at, CellGrid& grid) {
    const size_t colours = img.colours.size();
    std::vector<uint8_t> pc_index(colours);
    for (size_t i = 0; i < colours; ++i)
        pc_index[i] = nearest_pc_colour(img.colours[i]);
    // Per output column of one half-cell row: how often each colour occurs.
    std::vector<uint16_t> counts(size_t(at.columns) * colours);
    std::vector<int> column_of(size_t(img.width));
    for (int x = 0; x < at.columns; ++x)
        for (int i = at.xs[size_t(x)].begin; i < at.xs[size_t(x)].end; ++i)
            column_of[size_t(i)] = x;
    std::vector<HalfCell> upper(size_t(at.columns));
    for (int y = 0; y < at.rows * 2; ++y) {
        std::fill(counts.begin(), counts.end(), uint16_t(0));
        const Span sy = at.ys[size_t(y)];
        for (int sy_i = sy.begin; sy_i < sy.end; ++sy_i) {
            const uint8_t* src = &img.pixels[size_t(sy_i) * size_t(img.width)];
            for (int x = 0; x < img.width; ++x)
                ++counts[size_t(column_of[size_t(x)]) * colours + src[x]];
        }
        for (int x = 0; x < at.columns; ++x) {
            const uint16_t* n = &counts[size_t(x) * colours];
            size_t first = 0, second = colours;
            for (size_t i = 1; i < colours; ++i) {
                if (n[i] > n[first]) {
                    second = first;
                    first = i;
                } else if (n[i] > 0 && (second == colours || n[i] > n[second])) {
                    second = i;
                }
            }
            HalfCell h{img.colours[first], pc_index[first]};
            if (second != colours && n[second] > 0 && n[second] * 3 >= n[first])
                h.rgb = mix(img.colours[first], img.colours[second]);
            if (y % 2 == 0) {
                upper[size_t(x)] = h;
                continue;
            }
            Cell& c = grid.at(y / 2, x);
            c.ch = U'\u2580';
            c.fg = upper[size_t(x)].rgb;
            c.fg_index = upper[size_t(x)].index;
            c.bg = h.rgb;
            c.bg_index = h.index;
            c.blink = false;
        }
    }
}

} // namespace

void picture_to_blocks(const pc::PixelFrame& frame, TermSize size, CellShape cell, CellGrid& grid) {
    // Half a cell is one picture pixel high.
    CellShape half{cell.width_px, std::max(1, cell.height_px / 2)};
    Placement p = fit_four_by_three({size.columns, size.rows * 2}, half);
    BlockLayout at;
    at.columns = p.columns;
    at.rows = (p.rows + 1) / 2;
    if (grid.columns != at.columns || grid.rows != at.rows)
        grid.resize(at.columns, at.rows);
    grid.cursor_visible = false;
    if (frame.width <= 0 || frame.height <= 0 ||
        frame.rgba.size() < size_t(frame.width) * size_t(frame.height) * 4)
        return;
    at.xs = spans(at.columns, frame.width);
    at.ys = spans(at.rows * 2, frame.height);
    IndexedPicture img;
    if (index_picture(frame, img))
        palette_blocks(img, at, grid);
    else
        average_blocks(frame, at, grid);
}

} // namespace host::terminal
