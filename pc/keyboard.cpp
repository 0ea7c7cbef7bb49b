/*
 * Queues keys in emulated BIOS memory rather than in the object: push stores at the tail offset,
 * pop advances the head, and equal offsets mean empty, so whatever else changes those words
 * changes the queue.
 */
#include "pc/keyboard.h"

#include "pc/address.h"
#include "pc/memory.h"

namespace pc {

namespace {

constexpr uint16_t kStart = bda::kKeyBuffer - bda::kBase;
constexpr uint16_t kEnd = bda::kKeyBufferEnd - bda::kBase;

uint16_t next(uint16_t offset) {
    return offset + 2 >= kEnd ? kStart : uint16_t(offset + 2);
}

} // namespace

Keyboard::Keyboard(Memory& memory) : memory_(memory) {
    clear();
}

bool Keyboard::push(uint16_t code) {
    uint16_t tail = memory_.read16(bda::kKeyBufferTail);
    uint16_t head = memory_.read16(bda::kKeyBufferHead);
    // One slot stays unused, because a tail that caught up with the head would read as empty.
    if (next(tail) == head)
        return false;
    memory_.write16(bda::kBase + tail, code);
    memory_.write16(bda::kKeyBufferTail, next(tail));
    return true;
}

std::optional<uint16_t> Keyboard::peek() const {
    uint16_t head = memory_.read16(bda::kKeyBufferHead);
    if (head == memory_.read16(bda::kKeyBufferTail))
        return std::nullopt;
    return memory_.read16(bda::kBase + head);
}

std::optional<uint16_t> Keyboard::pop() {
    auto code = peek();
    if (code)
        memory_.write16(bda::kKeyBufferHead, next(memory_.read16(bda::kKeyBufferHead)));
    return code;
}

int Keyboard::count() const {
    int head = memory_.read16(bda::kKeyBufferHead);
    int tail = memory_.read16(bda::kKeyBufferTail);
    // Adding the ring size keeps a wrapped difference positive: in a 32-byte ring, head 8 and tail
    // 2 bytes past the start give 26 / 2 = 13 keys.
    return ((tail - head + (kEnd - kStart)) % (kEnd - kStart)) / 2;
}

void Keyboard::clear() {
    memory_.write16(bda::kKeyBufferHead, kStart);
    memory_.write16(bda::kKeyBufferTail, kStart);
}

} // namespace pc
