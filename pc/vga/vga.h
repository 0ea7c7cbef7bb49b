#pragma once

#include "pc/display.h"
#include "pc/memory.h"

#include <array>
#include <cstdint>
#include <span>

namespace pc {

class Clock;

enum class VgaPersonality { Vga, Ega };

// The EGA/VGA card: four 64 KB planes and the register blocks around them.
// (Text mode only so far: characters in plane 0, attributes in plane 1, odd/even.)
class Vga : public VideoMemoryPort {
public:
    static constexpr uint32_t kPlaneSize = 0x10000;

    Vga(VgaPersonality personality, Clock& clock);

    VgaPersonality personality() const { return personality_; }

    uint8_t port_in(uint16_t port);
    void port_out(uint16_t port, uint8_t value);

    uint8_t cpu_read(uint32_t linear) override;
    void cpu_write(uint32_t linear, uint8_t value) override;

    std::span<uint8_t, kPlaneSize> plane(int index) { return planes_[index]; }

    bool text_mode() const { return true; }
    // The text screen as cells, cursor and colours.
    void text_frame(TextFrame& frame) const;
    // Changes whenever anything that shows may have changed.
    uint64_t generation() const { return generation_; }

    // CRTC registers, for the BIOS.
    uint8_t crtc(uint8_t index) const { return crtc_[index]; }
    void set_crtc(uint8_t index, uint8_t value);

private:
    VgaPersonality personality_;
    Clock& clock_;
    std::array<std::array<uint8_t, kPlaneSize>, 4> planes_{};
    std::array<uint8_t, 0x19> crtc_{};
    uint8_t crtc_index_ = 0;
    uint64_t generation_ = 0;
};

} // namespace pc
