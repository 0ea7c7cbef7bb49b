#pragma once

#include "host/terminal/mouse_decoder.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace host::terminal {

// One thing read from the terminal: a key press as a PC key code (scan code × 256 +
// character), a mouse report, or the terminal's answer to a query (the whole sequence, as
// received).
struct InputEvent {
    enum class Kind { Key, Reply, Mouse };
    Kind kind = Kind::Key;
    uint16_t key = 0;
    std::string reply;
    MouseReport mouse;
    friend bool operator==(const InputEvent&, const InputEvent&) = default;
};

// One step of decoding: how many bytes were used and what they meant (nothing for bytes
// that mean nothing to us, such as the legacy X10 mouse reports or malformed sequences). `consumed`
// is 0 when the bytes are the start of a sequence that is not complete yet.
struct DecodeStep {
    size_t consumed = 0;
    std::optional<InputEvent> event;
};

// Decodes the first event in `bytes`. With `at_end` no more bytes are coming soon (the
// Esc timeout has passed), so an incomplete sequence is read as what it starts with: a
// lone Esc is the Esc key.
// Pre: !bytes.empty().
DecodeStep decode_one(std::span<const uint8_t> bytes, bool at_end);

// Decodes all of `bytes` as if nothing were to follow.
std::vector<InputEvent> decode_all(std::string_view bytes);

// The PC key code for a key given as a Unicode code point (or a kitty functional key
// code) and an xterm modifier parameter (1 + Shift 1, Alt 2, Ctrl 4).
std::optional<uint16_t> key_for_codepoint(uint32_t codepoint, int modifier_param);

// Bytes from the terminal in, events out; an Esc waits a short time for the rest of
// its sequence.
class KeyDecoder {
public:
    static constexpr uint64_t kEscTimeoutUs = 50'000;

    explicit KeyDecoder(uint64_t esc_timeout_us = kEscTimeoutUs) : timeout_us_(esc_timeout_us) {}

    void feed(std::string_view bytes, uint64_t now_us);
    // Appends every event the bytes so far make up by `now_us`.
    void take(uint64_t now_us, std::vector<InputEvent>& out);
    // When the bytes still waiting resolve by timeout, if any are waiting.
    std::optional<uint64_t> deadline_us() const;

private:
    uint64_t timeout_us_;
    std::string pending_;
    uint64_t last_byte_us_ = 0;
};

} // namespace host::terminal
