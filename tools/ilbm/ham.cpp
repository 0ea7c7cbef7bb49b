/*
 * Chooses a base palette for hold-and-modify pictures, codes rows with it, and decodes such rows
 * by table. The encoder and the table share data_bits() and modified(), so both agree on what a
 * value shows. Coding is greedy: each pixel takes the value nearest to its wanted colour, given
 * the colour shown just before it, with no look ahead. Each row stands alone, starting from
 * palette entry 0, so rows can be coded and decoded in any order.
 */
#include "tools/ilbm/ham.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <span>

namespace tools::ilbm {

namespace {

unsigned data_bits(HamMode mode) {
    return mode == HamMode::ham8 ? 6 : 4;
}

// A modified component: HAM8 takes six new bits and keeps the two low bits of the colour
// before; HAM6's four bits widen by repetition.
std::uint8_t modified(unsigned data, std::uint8_t old, HamMode mode) {
    // With HAM8, data 50 after an old component of 7 gives 200 | 3 = 203. With HAM6, data 9 gives
    // 153, which is 9 repeated as 99h.
    return static_cast<std::uint8_t>(mode == HamMode::ham8 ? (data << 2) | (old & 3u) : data * 17u);
}

// The data bits whose modified component comes nearest `want`.
unsigned nearest_data(std::uint8_t want, std::uint8_t old, HamMode mode) {
    if (mode == HamMode::ham6) {
        // Adding half the step of 17 rounds to the nearest level: 100 gives 108 / 17 = 6, which
        // shows as 102.
        return (want + 8u) / 17u;
    }
    const int low = old & 3;
    // The kept low bits are taken off first and 2 is added to round: wanting 100 after 7 gives
    // (100 - 3 + 2) / 4 = 24, shown as 99. Wanting 255 with low bits 0 gives 64, which the clamp
    // brings back to 63.
    const int d = (want - low + 2) / 4;
    return static_cast<unsigned>(std::clamp(d, 0, 63));
}

int distance(Rgb a, int r, int g, int b) {
    const int dr = a.r - r, dg = a.g - g, db = a.b - b;
    // Weighted like the eye's sensitivity, so that green errors count most.
    return 3 * dr * dr + 4 * dg * dg + 2 * db * db;
}

} // namespace

std::vector<Rgb> choose_ham_palette(const std::uint8_t* rgba, std::size_t pixels, HamMode mode) {
    const unsigned bits = data_bits(mode);
    const std::size_t colours = std::size_t{1} << bits;
    const unsigned shift = 8 - bits;
    // One counter for each colour at the mode's precision: 4096 for HAM6 and 262144 for HAM8. The
    // key holds red in the top bits, then green, then blue.
    std::vector<std::uint32_t> count(std::size_t{1} << (3 * bits), 0);
    for (std::size_t i = 0; i < pixels; ++i) {
        const std::uint8_t* p = rgba + 4 * i;
        const std::size_t key = static_cast<std::size_t>(p[0] >> shift) << (2 * bits) |
                                static_cast<std::size_t>(p[1] >> shift) << bits |
                                static_cast<std::size_t>(p[2] >> shift);
        ++count[key];
    }
    std::vector<std::uint32_t> keys(count.size());
    std::iota(keys.begin(), keys.end(), 0u);
    const std::size_t take = std::min(colours, keys.size());
    std::partial_sort(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(take), keys.end(),
                      [&](std::uint32_t a, std::uint32_t b) {
                          // Equal counts fall back to the smaller key, so the same picture gives
                          // the same palette each time.
                          return count[a] != count[b] ? count[a] > count[b] : a < b;
                      });
    std::vector<Rgb> palette(colours);
    const unsigned top = (1u << bits) - 1;
    // Scales to 0..255 with rounding. For HAM6 this equals multiplying by 17, so base colours and
    // modified components share the same 16 levels.
    auto widen = [&](unsigned v) { return static_cast<std::uint8_t>((v * 255 + top / 2) / top); };
    // Keys are sorted by falling count, so the first unused one ends the loop; entries after it
    // keep their default colour, and the palette still has its full size.
    for (std::size_t i = 0; i < take && count[keys[i]] > 0; ++i) {
        const unsigned k = keys[i];
        palette[i] = {widen(k >> (2 * bits)), widen((k >> bits) & top), widen(k & top)};
    }
    return palette;
}

void encode_ham_row(const std::uint8_t* rgba, std::uint32_t width, const std::vector<Rgb>& palette,
                    HamMode mode, std::uint8_t* codes) {
    const unsigned bits = data_bits(mode);
    // The palette must have at least one entry. From here on c is the colour a decoder shows for
    // the pixel before.
    Rgb c = palette[0];
    // No key is negative, so the first pixel does a full search. The result can be reused for a
    // run of equal pixels because the nearest base colour does not depend on c; the modifications
    // do and are worked out each time.
    int cached_key = -1;
    unsigned cached_index = 0;
    int cached_error = 0;
    for (std::uint32_t x = 0; x < width; ++x) {
        const std::uint8_t* p = rgba + 4 * std::size_t{x};
        const int r = p[0], g = p[1], b = p[2];
        const int key = r << 16 | g << 8 | b;
        if (key != cached_key) {
            cached_key = key;
            cached_error = distance(palette[0], r, g, b);
            cached_index = 0;
            for (unsigned i = 1; i < palette.size() && cached_error > 0; ++i) {
                const int e = distance(palette[i], r, g, b);
                if (e < cached_error) {
                    cached_error = e;
                    cached_index = i;
                }
            }
        }
        unsigned code = cached_index;
        int best = cached_error;
        Rgb next = palette[cached_index];
        // Control 1 modifies blue, 2 red, 3 green.
        const unsigned db = nearest_data(static_cast<std::uint8_t>(b), c.b, mode);
        const unsigned dr = nearest_data(static_cast<std::uint8_t>(r), c.r, mode);
        const unsigned dg = nearest_data(static_cast<std::uint8_t>(g), c.g, mode);
        const Rgb with_b{c.r, c.g, modified(db, c.b, mode)};
        const Rgb with_r{modified(dr, c.r, mode), c.g, c.b};
        const Rgb with_g{c.r, modified(dg, c.g, mode), c.b};
        // The control goes above the data bits: in HAM8 blue data 24 codes as 1 << 6 | 24 = 88. A
        // modification must beat the base colour strictly, so ties stay with the base colour.
        const struct {
            Rgb colour;
            unsigned code;
        } modifies[3] = {
            {with_b, 1u << bits | db}, {with_r, 2u << bits | dr}, {with_g, 3u << bits | dg}};
        // The first pixel of a row is always a base colour, so that every reader shows the
        // row alike whatever colour it starts from.
        for (const auto& m : x == 0 ? std::span(modifies, 0) : std::span(modifies)) {
            const int e = distance(m.colour, r, g, b);
            if (e < best) {
                best = e;
                code = m.code;
                next = m.colour;
            }
        }
        codes[x] = static_cast<std::uint8_t>(code);
        // Carries on from the colour shown, not the one wanted, so that the encoder stays in step
        // with the decoder.
        c = next;
    }
}

HamTable::HamTable(const std::vector<Rgb>& palette, HamMode mode) {
    const unsigned bits = data_bits(mode);
    const std::uint32_t data_count = 1u << bits;
    auto pack = [](Rgb c) {
        return std::uint32_t{c.r} | std::uint32_t{c.g} << 8 | std::uint32_t{c.b} << 16;
    };
    start_ = palette.empty() ? 0 : pack(palette[0]);
    // Control 1 modifies blue (bits 16-23), 2 red (0-7), 3 green (8-15).
    const unsigned shifts[4] = {0, 16, 0, 8};
    // All 256 values get an entry, so any byte may be looked up. In HAM6 the top two bits are
    // ignored, and values from 64 up repeat the first 64.
    for (std::uint32_t v = 0; v < 256; ++v) {
        const std::uint32_t control = (v >> bits) & 3;
        const std::uint32_t d = v & (data_count - 1);
        if (control == 0) {
            keep_[v] = 0;
            // A base colour past the end of a short palette shows as black.
            add_[v] = d < palette.size() ? pack(palette[d]) : 0;
            continue;
        }
        const unsigned shift = shifts[control];
        // HAM8 keeps the component's two low bits; HAM6 replaces all of it.
        const std::uint32_t replaced = mode == HamMode::ham8 ? 0xFCu : 0xFFu;
        // HAM8 value 88 modifies blue: it keeps 03FFFFh and adds 24 << 2 = 96 at bit 16. The top
        // byte stays 0, leaving room for alpha.
        keep_[v] = ~(replaced << shift) & 0xFFFFFFu;
        add_[v] = std::uint32_t{modified(d, 0, mode)} << shift;
    }
}

void HamTable::decode_row(const std::uint8_t* codes, std::uint32_t width, std::uint8_t* out,
                          unsigned channels) const {
    std::uint32_t c = start_;
    if (channels == 4) {
        for (std::uint32_t x = 0; x < width; ++x) {
            c = (c & keep_[codes[x]]) | add_[codes[x]];
            const std::uint32_t rgba = c | 0xFF000000u;
            // Copying the word puts red first on a little-endian host, which the byte order of the
            // packed colours relies on.
            std::memcpy(out + 4 * std::size_t{x}, &rgba, 4);
        }
        return;
    }
    // Four bytes stored, three kept: the last pixel is written on its own.
    for (std::uint32_t x = 0; x + 1 < width; ++x) {
        c = (c & keep_[codes[x]]) | add_[codes[x]];
        std::memcpy(out + 3 * std::size_t{x}, &c, 4);
    }
    if (width > 0) {
        c = (c & keep_[codes[width - 1]]) | add_[codes[width - 1]];
        out[3 * std::size_t{width - 1}] = static_cast<std::uint8_t>(c);
        out[3 * std::size_t{width - 1} + 1] = static_cast<std::uint8_t>(c >> 8);
        out[3 * std::size_t{width - 1} + 2] = static_cast<std::uint8_t>(c >> 16);
    }
}

} // namespace tools::ilbm
