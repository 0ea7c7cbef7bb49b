#pragma once

#include "pc/display.h"
#include "pc/memory.h"
#include "pc/vga/geometry.h"
#include "pc/vga/registers.h"

#include <array>
#include <cstdint>
#include <span>

namespace pc {

class Clock;

enum class VgaPersonality { Vga, Ega };

// The EGA/VGA card: four 64 KB planes and the register blocks around them, reached
// through I/O ports and the CPU's A000h-BFFFFh window as on the real card.
class Vga : public VideoMemoryPort {
public:
    static constexpr uint32_t kPlaneSize = 0x10000;

    Vga(VgaPersonality personality, Clock& clock);

    VgaPersonality personality() const { return personality_; }
    bool is_vga() const { return personality_ == VgaPersonality::Vga; }

    uint8_t port_in(uint16_t port);
    void port_out(uint16_t port, uint8_t value);

    uint8_t cpu_read(uint32_t linear) override;
    void cpu_write(uint32_t linear, uint8_t value) override;
    void cpu_write_block(uint32_t linear, std::span<const uint8_t> bytes) override;

    std::span<uint8_t, kPlaneSize> plane(int index) { return planes_[index]; }
    std::span<const uint8_t, kPlaneSize> plane(int index) const { return planes_[index]; }

    // True while the attribute controller shows text (the display's view of the mode).
    bool text_mode() const { return !regs_.attr.mode.graphics; }
    // The text screen as cells, cursor and colours.
    void text_frame(TextFrame& frame) const;
    // What the display shows, as RGBA at the mode's own resolution.
    void render(PixelFrame& frame) const;
    // Changes whenever anything that shows may have changed.
    uint64_t generation() const { return generation_; }

    // The colour the display shows for attribute colour number 0-15 (palette, colour
    // select and DAC applied).
    Rgb colour(uint8_t colour_number) const;
    vga::DisplayGeometry geometry() const { return vga::display_geometry(regs_, is_vga()); }
    const vga::VgaRegisters& registers() const { return regs_; }
    // The four latches, plane 0 in the low byte.
    uint32_t latches() const { return latch_; }

    // What the BIOS's own read of input status does before it programs the attribute
    // controller: the flip-flop to index, with no machine time spent (it is no busy wait).
    void reset_attribute_flip_flop() { regs_.attr.flip_flop_data = false; }

    // CRTC registers, for the BIOS.
    uint8_t crtc(uint8_t index) const;
    void set_crtc(uint8_t index, uint8_t value);

    // Machine time one read of the input status register takes: retrace-wait loops
    // are busy waits, so each look lets a moment pass.
    static constexpr uint32_t kStatusReadUs = 3;

private:
    // One register block each (seq.cpp, gfx.cpp, attr.cpp, dac.cpp, crtc.cpp, status.cpp).
    void seq_write(uint8_t value);
    uint8_t seq_read() const;
    void gfx_write(uint8_t value);
    uint8_t gfx_read() const;
    void attr_write(uint8_t value);
    uint8_t attr_read() const;
    void dac_port_out(uint16_t port, uint8_t value);
    uint8_t dac_port_in(uint16_t port);
    uint8_t crtc_read() const;
    uint8_t input_status();
    uint8_t input_status_0() const;

    // Memory window and plane addressing (memory.cpp).
    bool window_offset(uint32_t linear, uint32_t& offset) const;

    // Something that shows has changed: count it and note the displayed range.
    // Invariant: every register write and every memory write that may change the picture
    // calls this (or, for a plane byte that shows, bumps generation_ itself), so that a
    // front-end that sees an unchanged generation() may skip the frame.
    void display_changed();
    bool shows(uint32_t plane_address, int plane) const;
    bool shows_range(uint32_t plane_address, uint32_t length, int plane) const;

    VgaPersonality personality_;
    Clock& clock_;
    std::array<std::array<uint8_t, kPlaneSize>, 4> planes_{};
    vga::VgaRegisters regs_{};
    uint32_t latch_ = 0;
    uint64_t generation_ = 0;
    // The plane addresses the display reads, for deciding whether a write shows.
    uint32_t shown_begin_ = 0;
    uint32_t shown_length_ = kPlaneSize;
};

} // namespace pc
