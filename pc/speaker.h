#pragma once

#include <cstdint>

namespace pc {

class Pc;

// The timer's input clock. A tone of f Hz is the channel 2 divisor kTimerHz / f; the BIOS
// clock ticks every 65536 periods.
inline constexpr uint32_t kTimerHz = 1193182;

namespace speaker_port {
inline constexpr uint16_t kTimer2 = 0x42;       // channel 2 divisor, low byte then high byte
inline constexpr uint16_t kTimerControl = 0x43; // mode of a channel
inline constexpr uint16_t kGate = 0x61;         // bits 0-1: timer 2 gate and speaker data
inline constexpr uint8_t kChannel2SquareWave = 0xB6;
inline constexpr uint8_t kGateBits = 0x03;
} // namespace speaker_port

// The speaker as a program sounds it: channel 2 as a square wave of `divisor`, then the gate
// on; stop_tone turns the gate off again.
void start_tone(Pc& pc, uint16_t divisor);
void stop_tone(Pc& pc);
// A tone of `frequency_hz` for `length_ms`. Frequencies under 19 Hz sound at 19 Hz, the
// lowest whose divisor fits 16 bits.
void play_tone(Pc& pc, uint32_t frequency_hz, uint32_t length_ms);

// The PC speaker: timer channel 2 (ports 42h, 43h) gated through port 61h.
class Speaker {
public:
    uint8_t port_in(uint16_t port) const;
    // Returns true when what the speaker sounds has changed.
    bool port_out(uint16_t port, uint8_t value);
    // The tone now sounding in Hz, 0 when silent.
    uint32_t tone_hz() const;

private:
    uint16_t divisor_ = 0;
    uint8_t control_ = 0;
    uint8_t port61_ = 0;
    bool low_byte_next_ = true;
};

} // namespace pc
