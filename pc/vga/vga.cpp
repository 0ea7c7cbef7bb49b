#include "pc/vga/vga.h"

#include "pc/clock.h"

namespace pc {

namespace {

constexpr std::array<Rgb, 16> kTextColours{{
    {0x00, 0x00, 0x00},
    {0x00, 0x00, 0xAA},
    {0x00, 0xAA, 0x00},
    {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00},
    {0xAA, 0x00, 0xAA},
    {0xAA, 0x55, 0x00},
    {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55},
    {0x55, 0x55, 0xFF},
    {0x55, 0xFF, 0x55},
    {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55},
    {0xFF, 0x55, 0xFF},
    {0xFF, 0xFF, 0x55},
    {0xFF, 0xFF, 0xFF},
}};

} // namespace

Vga::Vga(VgaPersonality personality, Clock& clock) : personality_(personality), clock_(clock) {}

uint8_t Vga::port_in(uint16_t port) {
    if (port == 0x3D5 || port == 0x3B5)
        return crtc_index_ < crtc_.size() ? crtc_[crtc_index_] : 0xFF;
    if (port == 0x3DA || port == 0x3BA)
        return 0;
    return 0xFF;
}

void Vga::port_out(uint16_t port, uint8_t value) {
    if (port == 0x3D4 || port == 0x3B4)
        crtc_index_ = value;
    else if ((port == 0x3D5 || port == 0x3B5) && crtc_index_ < crtc_.size())
        set_crtc(crtc_index_, value);
}

void Vga::set_crtc(uint8_t index, uint8_t value) {
    crtc_[index] = value;
    ++generation_;
}

uint8_t Vga::cpu_read(uint32_t linear) {
    if (linear < 0xB8000)
        return 0xFF;
    uint32_t a = linear - 0xB8000;
    return planes_[a & 1][a & 0x7FFE];
}

void Vga::cpu_write(uint32_t linear, uint8_t value) {
    if (linear < 0xB8000)
        return;
    uint32_t a = linear - 0xB8000;
    planes_[a & 1][a & 0x7FFE] = value;
    ++generation_;
}

void Vga::text_frame(TextFrame& frame) const {
    uint32_t start = (uint32_t(crtc_[0x0C]) << 8 | crtc_[0x0D]) * 2;
    for (int i = 0; i < TextFrame::kRows * TextFrame::kColumns; ++i) {
        uint32_t at = (start + uint32_t(i) * 2) & (kPlaneSize - 1);
        frame.cells[i] = {planes_[0][at], planes_[1][at]};
    }
    uint16_t cursor = uint16_t(crtc_[0x0E] << 8 | crtc_[0x0F]);
    frame.cursor_row = cursor / TextFrame::kColumns;
    frame.cursor_column = cursor % TextFrame::kColumns;
    frame.cursor_visible = (crtc_[0x0A] & 0x20) == 0 && cursor < 2000;
    frame.palette = kTextColours;
}

} // namespace pc
