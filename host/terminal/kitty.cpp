/*
 * Turns a picture into the escape sequences that make a terminal with kitty graphics draw it over
 * a given number of cells. The paletted PNG is tried first; an empty result, from too many colours
 * or failed compression, leads to zlib-compressed RGB instead. Either payload is base64-encoded as
 * a whole and then cut into pieces, the first carrying the image's settings and the rest only the
 * flag for more to come. Nothing is kept between calls, and an empty string means no image could
 * be made.
 */
#include "host/terminal/graphics.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace host::terminal {

namespace {

// Data per escape sequence, as kitty's protocol asks (a multiple of 4 base64 characters).
constexpr size_t kChunk = 4096;

// Pads at the end of each call, so a payload has to come in one call: padding in the middle would
// break the data once the pieces are joined.
void append_base64(std::string& out, const uint8_t* data, size_t size) {
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    size_t i = 0;
    for (; i + 3 <= size; i += 3) {
        uint32_t v = uint32_t(data[i]) << 16 | uint32_t(data[i + 1]) << 8 | data[i + 2];
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    // One byte left gives two characters and "==", two give three and "=". The single byte 0x4D
    // makes v 0x4D0000, hence indexes 19 and 16: "TQ==".
    if (i < size) {
        uint32_t v = uint32_t(data[i]) << 16;
        if (i + 1 < size)
            v |= uint32_t(data[i + 1]) << 8;
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += i + 1 < size ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
}

} // namespace

namespace {

void put_be32(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v >> 24));
    out.push_back(uint8_t(v >> 16));
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

// The length counts the data alone, while the CRC covers type and data, so `start` is taken after
// the length is written. `type` needs four characters; `data` may be null when `size` is 0.
void put_chunk(std::vector<uint8_t>& out, const char* type, const uint8_t* data, size_t size) {
    put_be32(out, uint32_t(size));
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data, data + size);
    uLong crc = crc32(0L, out.data() + start, uInt(size + 4));
    put_be32(out, uint32_t(crc));
}

// compressBound gives the worst case, so the output has room for any input; compress2 then sets
// `size` to the bytes used and the second resize trims to it. Level 1 favours speed over size.
bool deflate_fast(const std::vector<uint8_t>& in, std::vector<uint8_t>& out) {
    uLongf size = compressBound(uLong(in.size()));
    out.resize(size);
    if (compress2(out.data(), &size, in.data(), uLong(in.size()), 1) != Z_OK)
        return false;
    out.resize(size);
    return true;
}

// The picture as a paletted PNG (4 bits a pixel for up to 16 colours, else 8): the PC's
// modes have 16 colours, and a quarter of the bits packs far smaller and faster than
// RGB. Empty when the picture has more than 256 colours.
std::vector<uint8_t> paletted_png(const pc::PixelFrame& frame) {
    const int w = frame.width, h = frame.height;
    std::vector<uint32_t> palette;
    std::vector<uint8_t> index(size_t(w) * size_t(h));
    // No 24-bit key equals this, so the first pixel is sure to be looked up. After that a run of
    // one colour skips the palette search.
    uint32_t last_key = 0xFFFFFFFF;
    uint8_t last = 0;
    for (size_t i = 0; i < index.size(); ++i) {
        const uint8_t* p = &frame.rgba[i * 4];
        uint32_t key = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
        if (key != last_key) {
            size_t n = 0;
            while (n < palette.size() && palette[n] != key)
                ++n;
            if (n == palette.size()) {
                // Checked before adding, so exactly 256 colours still pass and each index fits a
                // byte.
                if (palette.size() == 256)
                    return {};
                palette.push_back(key);
            }
            last = uint8_t(n);
            last_key = key;
        }
        index[i] = last;
    }
    const bool four = palette.size() <= 16;
    // An odd width rounds up: 5 pixels at 4 bits take 3 bytes. Each row also has a filter byte in
    // front.
    const size_t row_bytes = four ? size_t(w + 1) / 2 : size_t(w);
    std::vector<uint8_t> raw((row_bytes + 1) * size_t(h));
    for (int y = 0; y < h; ++y) {
        uint8_t* dst = &raw[size_t(y) * (row_bytes + 1)];
        *dst++ = 0; // filter: none
        const uint8_t* src = &index[size_t(y) * w];
        if (four) {
            // The left pixel goes in the high half: indexes 3 and 10 make 0x3A. An odd last pixel
            // leaves the low half 0.
            for (int x = 0; x + 1 < w; x += 2)
                *dst++ = uint8_t(src[x] << 4 | src[x + 1]);
            if (w & 1)
                *dst = uint8_t(src[w - 1] << 4);
        } else {
            std::copy(src, src + w, dst);
        }
    }
    std::vector<uint8_t> packed;
    if (!deflate_fast(raw, packed))
        return {};

    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<uint8_t> ihdr;
    put_be32(ihdr, uint32_t(w));
    put_be32(ihdr, uint32_t(h));
    // Bit depth, colour type 3 (palette), then the default compression, filter and no interlacing.
    ihdr.insert(ihdr.end(), {uint8_t(four ? 4 : 8), 3, 0, 0, 0});
    put_chunk(png, "IHDR", ihdr.data(), ihdr.size());
    std::vector<uint8_t> plte;
    for (uint32_t c : palette)
        plte.insert(plte.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
    put_chunk(png, "PLTE", plte.data(), plte.size());
    put_chunk(png, "IDAT", packed.data(), packed.size());
    put_chunk(png, "IEND", nullptr, 0);
    return png;
}

} // namespace

std::string kitty_image(const pc::PixelFrame& frame, int columns, int rows, uint32_t image_id) {
    const size_t pixels = size_t(frame.width) * size_t(frame.height);
    if (frame.width <= 0 || frame.height <= 0 || frame.rgba.size() < pixels * 4)
        return {};
    char head[160];
    std::vector<uint8_t> payload = paletted_png(frame);
    if (!payload.empty()) {
        // Ends in a comma because the m key is added in the loop below. C=1 leaves the cursor in
        // place and q=2 keeps the terminal from answering into the input. Pixel sizes are absent
        // here since the PNG holds its own; raw RGB needs s and v.
        std::snprintf(head, sizeof head, "\x1b_Ga=T,f=100,c=%d,r=%d,i=%u,p=1,C=1,q=2,", columns,
                      rows, image_id);
    } else {
        // Too many colours for a palette: RGB, zlib-compressed.
        std::vector<uint8_t> rgb(pixels * 3);
        for (size_t i = 0; i < pixels; ++i) {
            rgb[i * 3] = frame.rgba[i * 4];
            rgb[i * 3 + 1] = frame.rgba[i * 4 + 1];
            rgb[i * 3 + 2] = frame.rgba[i * 4 + 2];
        }
        if (!deflate_fast(rgb, payload))
            return {};
        std::snprintf(head, sizeof head, "\x1b_Ga=T,f=24,o=z,s=%d,v=%d,c=%d,r=%d,i=%u,p=1,C=1,q=2,",
                      frame.width, frame.height, columns, rows, image_id);
    }
    std::string data;
    data.reserve((payload.size() + 2) / 3 * 4);
    append_base64(data, payload.data(), payload.size());

    std::string out;
    out.reserve(data.size() + data.size() / kChunk * 16 + 200);
    // 10000 characters go out as 4096, 4096 and 1808; exactly 4096 make a single piece with m=0,
    // not an empty second one.
    for (size_t at = 0;; at += kChunk) {
        bool last = at + kChunk >= data.size();
        out += at == 0 ? head : "\x1b_G";
        out += last ? "m=0;" : "m=1;";
        out.append(data, at, kChunk);
        out += "\x1b\\";
        if (last)
            break;
    }
    return out;
}

} // namespace host::terminal
