// Planar 16-colour graphics: four plane bytes become eight colour numbers through one
// table look-up per plane, then one look-up per pair of pixels. Whole bytes, no per-pixel
// branching; pel panning shifts the decoded bytes.
#include "pc/vga/render.h"
#include "pc/vga/vga.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace pc::vga {

static_assert(std::endian::native == std::endian::little, "pixels are packed little-endian");

namespace {

// A plane byte spread to eight bytes of 0 or 1, the leftmost pixel (bit 7) first.
constexpr std::array<uint64_t, 256> kSpread = [] {
    std::array<uint64_t, 256> t{};
    for (int b = 0; b < 256; ++b)
        for (int i = 0; i < 8; ++i)
            if (b & (0x80 >> i))
                t[b] |= uint64_t(1) << (8 * i);
    return t;
}();

} // namespace

void render_planar(const VgaRegisters& regs, const Planes& planes, const DisplayGeometry& g,
                   const std::array<Rgba, 16>& colours, PixelFrame& frame) {
    // Two neighbouring pixels at once: colour numbers a | b << 4 to their two RGBA values.
    std::array<uint64_t, 256> pairs{};
    for (int i = 0; i < 256; ++i)
        pairs[i] = uint64_t(colours[i & 15]) | uint64_t(colours[i >> 4]) << 32;
    const uint64_t enable = uint64_t(regs.attr.plane_enable & 0x0F) * 0x0101010101010101ull;
    const uint8_t* p0 = planes[0].data();
    const uint8_t* p1 = planes[1].data();
    const uint8_t* p2 = planes[2].data();
    const uint8_t* p3 = planes[3].data();
    // Pel panning moves the row left by `pan` pixels, taken from the next byte.
    const unsigned shift_right = 8u * unsigned(g.pan), shift_left = 63u - shift_right;
    const int columns = g.width / 8;
    uint8_t* out = frame.rgba.data();
    for (int y = 0; y < g.height; ++y) {
        uint32_t ma = g.start + uint32_t(y) * g.pitch;
        auto decode = [&](int col) {
            uint32_t a = ((ma + uint32_t(col)) << g.address_shift) & 0xFFFF;
            return kSpread[p0[a]] | kSpread[p1[a]] << 1 | kSpread[p2[a]] << 2 | kSpread[p3[a]] << 3;
        };
        uint64_t current = decode(0);
        for (int col = 0; col < columns; ++col) {
            uint64_t next = decode(col + 1);
            uint64_t v = (current >> shift_right) | ((next << 1) << shift_left);
            v &= enable;
            uint64_t two = v | v >> 4; // bytes 0, 2, 4, 6 now hold pixel pairs
            uint64_t rgba[4] = {pairs[two & 0xFF], pairs[(two >> 16) & 0xFF],
                                pairs[(two >> 32) & 0xFF], pairs[(two >> 48) & 0xFF]};
            std::memcpy(out, rgba, sizeof rgba);
            out += sizeof rgba;
            current = next;
        }
    }
}

} // namespace pc::vga

namespace pc {

Rgb Vga::colour(uint8_t colour_number) const {
    return vga::attribute_colours(regs_, is_vga())[colour_number & 0x0F];
}

void Vga::render(PixelFrame& frame) const {
    vga::DisplayGeometry g = geometry();
    frame.width = g.width;
    frame.height = g.height;
    frame.rgba.resize(size_t(g.width) * g.height * 4);
    if (!regs_.attr.palette_source || regs_.seq.clocking.screen_off) {
        // The palette is cut off from the display: only the border colour shows.
        vga::Rgba border = vga::pack_rgba(vga::overscan_colour(regs_, is_vga()));
        for (size_t i = 0; i < frame.rgba.size(); i += 4)
            std::memcpy(&frame.rgba[i], &border, 4);
        return;
    }
    std::array<vga::Rgba, 16> colours{};
    auto rgb = vga::attribute_colours(regs_, is_vga());
    for (int i = 0; i < 16; ++i)
        colours[i] = vga::pack_rgba(rgb[i]);
    if (g.text)
        vga::render_text(regs_, planes_, g, colours, frame);
    else
        vga::render_planar(regs_, planes_, g, colours, frame);
}

} // namespace pc
