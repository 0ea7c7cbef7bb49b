#include "host/terminal/graphics.h"

#include <zlib.h>

#include <cstdio>
#include <vector>

namespace host::terminal {

namespace {

// Data per escape sequence, as kitty's protocol asks (a multiple of 4 base64 characters).
constexpr size_t kChunk = 4096;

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

std::string kitty_image(const pc::PixelFrame& frame, int columns, int rows, uint32_t image_id) {
    const size_t pixels = size_t(frame.width) * size_t(frame.height);
    if (frame.width <= 0 || frame.height <= 0 || frame.rgba.size() < pixels * 4)
        return {};
    std::vector<uint8_t> rgb(pixels * 3);
    for (size_t i = 0; i < pixels; ++i) {
        rgb[i * 3] = frame.rgba[i * 4];
        rgb[i * 3 + 1] = frame.rgba[i * 4 + 1];
        rgb[i * 3 + 2] = frame.rgba[i * 4 + 2];
    }
    uLongf packed_size = compressBound(uLong(rgb.size()));
    std::vector<uint8_t> packed(packed_size);
    if (compress2(packed.data(), &packed_size, rgb.data(), uLong(rgb.size()), 1) != Z_OK)
        return {};
    std::string data;
    data.reserve((packed_size + 2) / 3 * 4);
    append_base64(data, packed.data(), packed_size);

    char head[160];
    std::snprintf(head, sizeof head, "\x1b_Ga=T,f=24,o=z,s=%d,v=%d,c=%d,r=%d,i=%u,p=1,C=1,q=2,",
                  frame.width, frame.height, columns, rows, image_id);
    std::string out;
    out.reserve(data.size() + data.size() / kChunk * 16 + 200);
    for (size_t at = 0; at < data.size() || at == 0; at += kChunk) {
        bool last = at + kChunk >= data.size();
        if (at == 0)
            out += head;
        else
            out += "\x1b_G";
        out += last ? "m=0;" : "m=1;";
        out.append(data, at, kChunk);
        out += "\x1b\\";
        if (last)
            break;
    }
    return out;
}

} // namespace host::terminal
