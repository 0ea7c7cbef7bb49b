#include "host/terminal/graphics.h"

#include "host/terminal/decimal.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace host::terminal {

namespace {

constexpr int kMaxColours = 256;

// Pixels as colour register numbers, with the registers' colours.
struct Indexed {
    std::vector<uint8_t> pixels;
    std::vector<pc::Rgb> colours;
};

uint32_t key_of(const uint8_t* p) {
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

// Scales by nearest pixel and numbers the colours in order of first use. The PC's modes
// have 16 colours; past kMaxColours the rest fall back to the nearest of the first ones.
Indexed index_picture(const pc::PixelFrame& frame, int w, int h) {
    Indexed out;
    out.pixels.resize(size_t(w) * size_t(h));
    std::vector<uint32_t> keys;
    std::vector<int> xs(static_cast<size_t>(w));
    for (int x = 0; x < w; ++x)
        xs[size_t(x)] = int(int64_t(x) * frame.width / w) * 4;
    uint32_t last_key = 0xFFFFFFFF;
    uint8_t last = 0;
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = &frame.rgba[size_t(int64_t(y) * frame.height / h) * frame.width * 4];
        uint8_t* dst = &out.pixels[size_t(y) * w];
        for (int x = 0; x < w; ++x) {
            uint32_t k = key_of(row + xs[size_t(x)]);
            if (k != last_key) {
                auto it = std::find(keys.begin(), keys.end(), k);
                if (it != keys.end()) {
                    last = uint8_t(it - keys.begin());
                } else if (keys.size() < kMaxColours) {
                    last = uint8_t(keys.size());
                    keys.push_back(k);
                    out.colours.push_back({uint8_t(k >> 16), uint8_t(k >> 8), uint8_t(k)});
                } else {
                    last = 0;
                }
                last_key = k;
            }
            dst[x] = last;
        }
    }
    return out;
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

} // namespace

std::string sixel_image(const pc::PixelFrame& frame, int w, int h) {
    if (w <= 0 || h <= 0 || frame.width <= 0 || frame.height <= 0 ||
        frame.rgba.size() < size_t(frame.width) * size_t(frame.height) * 4)
        return {};
    Indexed img = index_picture(frame, w, h);
    const int colours = int(img.colours.size());

    std::string out;
    out.reserve(size_t(w) * size_t(h) / 8);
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

    // Per band of six rows: each colour's bit pattern per column.
    std::vector<uint8_t> bits(size_t(colours) * size_t(w));
    std::vector<bool> used(static_cast<size_t>(colours));
    for (int band = 0; band < h; band += 6) {
        std::fill(bits.begin(), bits.end(), uint8_t(0));
        std::fill(used.begin(), used.end(), false);
        int lines = std::min(6, h - band);
        for (int k = 0; k < lines; ++k) {
            const uint8_t* src = &img.pixels[size_t(band + k) * w];
            for (int x = 0; x < w; ++x) {
                bits[size_t(src[x]) * w + x] |= uint8_t(1 << k);
                used[src[x]] = true;
            }
        }
        bool first = true;
        for (int c = 0; c < colours; ++c) {
            if (!used[size_t(c)])
                continue;
            if (!first)
                out += '$'; // back to the band's start for the next colour
            first = false;
            out += '#';
            append_decimal(out, c);
            const uint8_t* row = &bits[size_t(c) * w];
            // Trailing empty columns need not be sent.
            int end = w;
            while (end > 0 && row[end - 1] == 0)
                --end;
            int x = 0;
            while (x < end) {
                int run = 1;
                while (x + run < end && row[x + run] == row[x])
                    ++run;
                append_run(out, char(63 + row[x]), run);
                x += run;
            }
        }
        out += '-';
    }
    out += "\x1b\\";
    return out;
}

} // namespace host::terminal
