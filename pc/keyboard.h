#pragma once

#include <cstdint>
#include <optional>

namespace pc {

class Memory;

// The BIOS keyboard buffer: a ring of 16-bit codes (scan code × 256 + character) in the
// BIOS data area, holding at most 15 keys as on the PC.
class Keyboard {
public:
    explicit Keyboard(Memory& memory);

    // False when the buffer is full (the PC would beep and drop the key).
    bool push(uint16_t code);
    std::optional<uint16_t> peek() const;
    std::optional<uint16_t> pop();
    bool empty() const { return !peek(); }
    int count() const;
    void clear();

private:
    Memory& memory_;
};

} // namespace pc
