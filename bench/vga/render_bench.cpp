// Frames per second of the renderer, beside a plain copy of the same output bytes.
#include "pc/bios/video_bios.h"
#include "pc/clock.h"
#include "pc/memory.h"
#include "pc/regs.h"
#include "pc/vga/vga.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

// Members are built in declaration order, not in the order of the initialiser list: clock comes
// first because memory and vga take it, and bios last because it takes vga and memory.
struct Card {
    explicit Card(uint8_t mode, pc::Adapter adapter = pc::Adapter::VgaColour)
        : vga(pc::has_vga_registers(adapter) ? pc::VgaPersonality::Vga : pc::VgaPersonality::Ega,
              clock),
          bios(vga, memory, adapter) {
        memory.attach_video(&vga);
        bios.power_on();
        pc::Regs r;
        // mode is one byte, so AH stays 0, which is the INT 10h call that sets the video mode.
        r.ax = mode;
        bios.int10(r);
        // The fixed seed gives each Card the same plane bytes, so runs can be compared. The fill
        // follows the mode set because a BIOS clears video memory when it sets a mode.
        uint32_t seed = 1;
        for (int p = 0; p < 4; ++p)
            for (uint8_t& b : vga.plane(p)) {
                seed = seed * 1103515245u + 12345u;
                b = uint8_t(seed >> 16);
            }
        // The fill also ran over plane 2, where text modes keep their glyphs.
        if (mode == 3)
            bios.power_on(); // text mode with a real font; the cells stay random
    }
    pc::Clock clock{pc::TimeMode::Machine};
    pc::Memory memory{clock};
    pc::Vga vga;
    pc::VideoBios bios;
};

void render(benchmark::State& state, uint8_t mode, pc::Adapter adapter) {
    Card card(mode, adapter);
    pc::PixelFrame frame;
    // One untimed render, so that first-call work on the empty frame stays out of the loop.
    card.vga.render(frame);
    for (auto _ : state) {
        card.vga.render(frame);
        // Together these two calls make the pixels count as used, so the compiler can't drop the
        // writes.
        benchmark::DoNotOptimize(frame.rgba.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(frame.rgba.size()));
    state.SetLabel(std::to_string(frame.width) + "x" + std::to_string(frame.height));
}

void copy(benchmark::State& state, int width, int height) {
    // Four bytes a pixel, as in an RGBA frame: 640x480 copies 1,228,800 bytes. The cast comes
    // first so that the product is worked out in size_t.
    std::vector<uint8_t> from(size_t(width) * height * 4, 7), to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(from.size()));
    state.SetLabel(std::to_string(width) + "x" + std::to_string(height));
}

} // namespace

BENCHMARK_CAPTURE(render, vga_mode12h_640x480, 0x12, pc::Adapter::VgaColour);
BENCHMARK_CAPTURE(copy, plain_640x480, 640, 480);
BENCHMARK_CAPTURE(render, vga_mode10h_640x350, 0x10, pc::Adapter::VgaColour);
BENCHMARK_CAPTURE(render, ega_mode10h_640x350, 0x10, pc::Adapter::EgaColour);
// Serves as the yardstick for both mode 10h cases and for EGA text.
BENCHMARK_CAPTURE(copy, plain_640x350, 640, 350);
BENCHMARK_CAPTURE(render, vga_mode0Dh_320x200, 0x0D, pc::Adapter::VgaColour);
BENCHMARK_CAPTURE(render, vga_text_720x400, 0x03, pc::Adapter::VgaColour);
BENCHMARK_CAPTURE(copy, plain_720x400, 720, 400);
BENCHMARK_CAPTURE(render, ega_text_640x350, 0x03, pc::Adapter::EgaColour);

BENCHMARK_MAIN();
