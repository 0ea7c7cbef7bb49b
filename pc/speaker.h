#pragma once

#include <cstdint>

namespace pc {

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
