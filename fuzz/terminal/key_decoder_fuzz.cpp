// Any bytes through the key decoder, whole and fed in pieces at times the input picks.
// Keys found before the Esc timeout must be the keys the whole text gives; a take after
// the timeout reads what is left as if nothing were to follow.

#include "host/terminal/key_decoder.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace ht = host::terminal;

namespace {

// Every event is a key with a code the BIOS could give, a reply that is an escape sequence,
// or a mouse report on a cell of the screen.
void check_events(const std::vector<ht::InputEvent>& events) {
    for (const ht::InputEvent& e : events) {
        const bool key_ok = e.kind == ht::InputEvent::Kind::Key && e.key != 0 && e.reply.empty() &&
                            (e.key >> 8) <= 0xA6;
        const bool reply_ok = e.kind == ht::InputEvent::Kind::Reply && e.key == 0 &&
                              e.reply.size() >= 2 && e.reply[0] == '\x1B';
        const bool mouse_ok = e.kind == ht::InputEvent::Kind::Mouse && e.key == 0 &&
                              e.reply.empty() && e.mouse.row >= 0 && e.mouse.column >= 0;
        if (!key_ok && !reply_ok && !mouse_ok)
            std::abort();
    }
}

// A control sequence longer than the decoder waits for is dropped while incomplete, so a
// cut inside one may change the keys; such texts are checked whole only.
bool has_overlong_sequence(std::string_view text) {
    std::size_t run = 0;
    for (char c : text) {
        run = (c >= 0x20 && c <= 0x3F) ? run + 1 : 0;
        if (run >= 60)
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    // The text comes from the front, the cuts and gaps from the back.
    const std::vector<char> bytes =
        input.ConsumeBytes<char>(input.ConsumeIntegralInRange<std::size_t>(0, size));
    const std::string_view text(bytes.data(), bytes.size());
    const std::vector<ht::InputEvent> whole = ht::decode_all(text);
    check_events(whole);

    constexpr std::uint64_t timeout_us = ht::KeyDecoder::kEscTimeoutUs;
    ht::KeyDecoder decoder;
    std::vector<ht::InputEvent> got, expected;
    std::uint64_t now_us = 0;
    std::size_t at = 0, flushed = 0;
    while (at < text.size()) {
        std::size_t length = input.remaining_bytes() > 0
                                 ? input.ConsumeIntegralInRange<std::size_t>(1, 40)
                                 : text.size() - at;
        length = std::min(length, text.size() - at);
        decoder.feed(text.substr(at, length), now_us);
        at += length;
        const std::uint64_t fed_us = now_us;
        now_us += input.ConsumeIntegralInRange<std::uint64_t>(0, 2 * timeout_us);
        decoder.take(now_us, got);
        const auto deadline = decoder.deadline_us();
        if (now_us >= fed_us + timeout_us) {
            // Timed out: everything since the last timeout is decoded as if it were all.
            const auto part = ht::decode_all(text.substr(flushed, at - flushed));
            expected.insert(expected.end(), part.begin(), part.end());
            flushed = at;
            if (deadline)
                std::abort();
        } else if (deadline && *deadline != fed_us + timeout_us) {
            std::abort();
        }
    }
    decoder.take(now_us + timeout_us, got);
    const auto rest = ht::decode_all(text.substr(flushed));
    expected.insert(expected.end(), rest.begin(), rest.end());
    check_events(got);
    if (decoder.deadline_us() || (!has_overlong_sequence(text) && got != expected))
        std::abort();
    return 0;
}
