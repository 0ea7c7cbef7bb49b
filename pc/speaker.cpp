/*
 * Both ends of the PC speaker's ports. The free functions act as a program, loading a divisor and
 * then opening the gate through Pc. Speaker acts as the device: port_out stores the bytes, and
 * tone_hz works the frequency out afresh from the stored divisor and gate bits.
 */
#include "pc/speaker.h"

#include "pc/pc.h"

#include <algorithm>

namespace pc {

void start_tone(Pc& pc, uint16_t divisor) {
    using namespace speaker_port;
    // The control write comes first because it makes the next data byte the low one. For 1000 Hz
    // the divisor is 1193 (04A9h), sent as A9h and then 04h.
    pc.out8(kTimerControl, kChannel2SquareWave);
    pc.out8(kTimer2, static_cast<uint8_t>(divisor));
    pc.out8(kTimer2, static_cast<uint8_t>(divisor >> 8));
    pc.out8(kGate, static_cast<uint8_t>(pc.in8(kGate) | kGateBits));
}

void stop_tone(Pc& pc) {
    using namespace speaker_port;
    pc.out8(kGate, static_cast<uint8_t>(pc.in8(kGate) & ~kGateBits));
}

void play_tone(Pc& pc, uint32_t frequency_hz, uint32_t length_ms) {
    start_tone(pc, static_cast<uint16_t>(kTimerHz / std::max<uint32_t>(frequency_hz, 19)));
    pc.delay_ms(length_ms);
    stop_tone(pc);
}

uint8_t Speaker::port_in(uint16_t port) const {
    return port == speaker_port::kGate ? port61_ : 0xFF;
}

bool Speaker::port_out(uint16_t port, uint8_t value) {
    uint32_t before = tone_hz();
    switch (port) {
    case 0x43:
        // Only channel 2's access mode matters here: lobyte then hibyte.
        if ((value >> 6) == 2) {
            control_ = value;
            low_byte_next_ = true;
        }
        break;
    case 0x42:
        if (low_byte_next_)
            divisor_ = uint16_t((divisor_ & 0xFF00) | value);
        else
            divisor_ = uint16_t((divisor_ & 0x00FF) | (value << 8));
        if (((control_ >> 4) & 3) == 3)
            low_byte_next_ = !low_byte_next_;
        break;
    case 0x61: port61_ = value; break;
    default: break;
    }
    // Compares whole hertz, so going from divisor 65535 to 0 (counted as 65536) is no change: both
    // give 18.
    return tone_hz() != before;
}

uint32_t Speaker::tone_hz() const {
    if ((port61_ & 3) != 3)
        return 0;
    uint32_t divisor = divisor_ == 0 ? 65536 : divisor_;
    return kTimerHz / divisor;
}

} // namespace pc
