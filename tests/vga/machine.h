/*
 * Wires a clock, memory, video card and BIOS into the small machine that the video tests drive
 * through INT 10h, ports and memory. Once constructed it has been powered on and can take calls at
 * once.
 */
#pragma once

#include "pc/adapter.h"
#include "pc/bios/video_bios.h"
#include "pc/clock.h"
#include "pc/memory.h"
#include "pc/regs.h"
#include "pc/vga/vga.h"

#include <cstdint>

namespace vga_test {

// The parts of a PC the video card needs: clock, memory, card and BIOS, as the PC wires them.
struct Machine {
    explicit Machine(pc::Adapter adapter = pc::Adapter::VgaColour)
        : vga(pc::has_vga_registers(adapter) ? pc::VgaPersonality::Vga : pc::VgaPersonality::Ega,
              clock),
          bios(vga, memory, adapter) {
        // The card is attached before power-on, so that video memory accesses by the BIOS have a
        // card to reach.
        memory.attach_video(&vga);
        bios.power_on();
    }

    pc::Regs int10(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
        pc::Regs r;
        r.ax = ax;
        r.bx = bx;
        r.cx = cx;
        r.dx = dx;
        bios.int10(r);
        return r;
    }
    void out16(uint16_t port, uint16_t value) {
        vga.port_out(port, uint8_t(value));
        vga.port_out(uint16_t(port + 1), uint8_t(value >> 8));
    }
    uint8_t pixel_index_colour(const pc::PixelFrame& f, int x, int y, int c) const {
        return f.rgba[(size_t(y) * f.width + x) * 4 + c];
    }

    // Members are built in this order, and each refers to ones above it: memory and card to the
    // clock, the BIOS to card and memory.
    pc::Clock clock{pc::TimeMode::Machine};
    pc::Memory memory{clock};
    pc::Vga vga;
    pc::VideoBios bios;
};

// The point must lie inside a frame already rendered, as nothing is checked; alpha is left out.
inline pc::Rgb pixel(const pc::PixelFrame& f, int x, int y) {
    const uint8_t* p = &f.rgba[(size_t(y) * f.width + x) * 4];
    return {p[0], p[1], p[2]};
}

} // namespace vga_test
