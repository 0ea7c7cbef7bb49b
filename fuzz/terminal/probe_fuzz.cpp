// The terminal's answers to the start-up probe. Answers built from the input, with keys
// typed among them, must read back as what they say, whole or fed in pieces; and any bytes
// at all give a result within its bounds.

#include "host/terminal/key_decoder.h"
#include "host/terminal/probe.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace ht = host::terminal;

namespace {

void check_bounds(const ht::ProbeResult& r) {
    const bool no_size = r.cell_width_px == 0 && r.cell_height_px == 0;
    const bool size = r.cell_width_px > 0 && r.cell_width_px < 1000 && r.cell_height_px > 0 &&
                      r.cell_height_px < 1000;
    if (!no_size && !size)
        std::abort();
    const auto kind = ht::choose_graphics(r, false);
    if (ht::choose_graphics(r, true) != ht::GraphicsKind::Blocks)
        std::abort();
    if (r.kitty && kind != ht::GraphicsKind::Kitty)
        std::abort();
}

// Keys typed while the answers come: printable characters only, so that they cannot join
// an answer's sequence.
std::string typed(FuzzedDataProvider& in) {
    std::string keys = in.ConsumeRandomLengthString(16);
    for (char& c : keys)
        c = char(0x20 + (uint8_t(c) % 0x5F));
    return keys;
}

ht::ProbeResult read_in_pieces(const std::string& text, FuzzedDataProvider& in) {
    ht::KeyDecoder decoder;
    std::vector<ht::InputEvent> events;
    uint64_t now = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t piece = in.ConsumeIntegralInRange<std::size_t>(1, 16);
        decoder.feed(std::string_view(text).substr(at, piece), now);
        at += piece;
        now += 1000; // well inside the Esc timeout
        decoder.take(now, events);
    }
    decoder.take(now + ht::KeyDecoder::kEscTimeoutUs * 2, events);
    return ht::read_probe_answers(events);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const bool kitty = in.ConsumeBool();
    const bool sixel = in.ConsumeBool();
    const bool sized = in.ConsumeBool();
    const int height = in.ConsumeIntegralInRange(1, 999);
    const int width = in.ConsumeIntegralInRange(1, 999);
    const int model = in.ConsumeIntegralInRange(1, 99);

    std::string text = kitty ? "\x1b_Gi=31;OK\x1b\\" : "\x1b_Gi=31;ENOTSUPPORTED:no\x1b\\";
    text += typed(in);
    if (sized)
        text += "\x1b[6;" + std::to_string(height) + ";" + std::to_string(width) + "t";
    text += typed(in);
    text += "\x1b[?" + std::to_string(model) + (sixel ? ";1;4;22c" : ";1;22c");
    text += typed(in);

    for (const ht::ProbeResult& r :
         {ht::read_probe_answers(ht::decode_all(text)), read_in_pieces(text, in)}) {
        check_bounds(r);
        if (!r.done || r.kitty != kitty || r.sixel != sixel ||
            r.cell_height_px != (sized ? height : 0) || r.cell_width_px != (sized ? width : 0))
            std::abort();
    }

    // Whatever else a terminal may send.
    const std::string rest = in.ConsumeRemainingBytesAsString();
    check_bounds(ht::read_probe_answers(ht::decode_all(rest)));
    return 0;
}
