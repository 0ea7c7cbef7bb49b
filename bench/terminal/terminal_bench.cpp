// Bytes and time the terminal front-end spends per frame. Graphics benchmarks take the
// picture as argument: /0 dithered (worst case), /1 a drawing of flat shapes.
//   terminal_bench --benchmark_counters_tabular=true

#include "host/terminal/ansi_renderer.h"
#include "host/terminal/graphics.h"
#include "host/terminal/key_decoder.h"
#include "host/terminal/painter.h"
#include "pc/keycodes.h"
#include "pc/pc.h"

#include <benchmark/benchmark.h>

#include <array>

namespace {

using namespace host::terminal;

// Measures what it costs to turn a PC screen into terminal output. The text benchmarks write
// characters and attributes straight into the PC's text memory and let a Painter produce the
// output; the graphics ones build one picture before the loop and encode it again in each pass as
// blocks, sixel or kitty data. Each benchmark sums the output sizes and divides by the iterations
// to give bytes_per_frame.
pc::PcConfig machine() {
    pc::PcConfig c;
    c.time = pc::TimeMode::Machine;
    return c;
}

// A text cell is two bytes, the character and then its attribute, with 80 cells to a row: row 1,
// column 0 is at 0xB8000 + 160. Nothing is clipped, so text that passes column 79 carries on in
// the next row.
void put(pc::Pc& pc, int row, int column, const char* text, uint8_t attr) {
    for (int i = 0; text[i]; ++i) {
        uint32_t at = 0xB8000 + uint32_t((row * 80 + column + i) * 2);
        pc.memory().write8(at, uint8_t(text[i]));
        pc.memory().write8(at + 1, attr);
    }
}

// Changes the attribute bytes and leaves the characters, so a bar can move over text without
// redrawing it. Row 5, column 20 is the byte at offset (5 * 80 + 20) * 2 + 1 = 841.
void paint_attr(pc::Pc& pc, int row, int column, int count, uint8_t attr) {
    for (int i = 0; i < count; ++i)
        pc.memory().write8(0xB8000 + uint32_t((row * 80 + column + i) * 2) + 1, attr);
}

// A menu-like screen; each key press moves a 30-cell bar down a row, as a menu does.
void key_to_frame(benchmark::State& state, ColourDepth depth) {
    pc::Pc pc(machine());
    pc::Regs r;
    // BIOS function 0 with mode 3, 80 x 25 colour text. It must come before the screen is filled,
    // because setting the mode clears text memory.
    r.ax = 0x0003;
    pc.int10(r);
    for (int row = 0; row < 25; ++row)
        put(pc, row, 0,
            "  Show Picture    Show Sequence    New Sequence    Edit Sequence    System Info   ",
            uint8_t(0x17 + row % 3));
    Painter painter(depth, GraphicsKind::Blocks);
    // The first paint is outside the loop and its bytes are not counted, so the figures are for
    // the frames that follow a key press.
    painter.paint(pc.vga(), {80, 25}, false);
    KeyDecoder decoder;
    std::vector<InputEvent> events;
    int bar = 5;
    uint64_t now_us = 0;
    size_t bytes = 0;
    for (auto _ : state) {
        // The escape sequence a terminal sends for the cursor-down key.
        decoder.feed("\x1b[B", now_us);
        decoder.take(now_us, events);
        for (const InputEvent& e : events)
            pc.keyboard().push(e.key);
        events.clear();
        // Empties the PC's keyboard queue in each pass, so that keys do not pile up over the
        // iterations.
        while (auto key = pc.keyboard().pop()) {
            if (*key != pc::key::kDown)
                continue;
            paint_attr(pc, bar, 20, 30, 0x17);
            // The bar runs through rows 5 to 20 and then jumps back to 5, a cycle of 16 frames.
            bar = bar == 20 ? 5 : bar + 1;
            paint_attr(pc, bar, 20, 30, 0x70);
        }
        std::string out = painter.paint(pc.vga(), {80, 25}, false);
        bytes += out.size();
        benchmark::DoNotOptimize(out.data());
        // The decoder's clock is simulated: presses are 100 ms apart for it, however fast the loop
        // runs.
        now_us += 100'000;
    }
    state.counters["bytes_per_frame"] =
        benchmark::Counter(double(bytes) / double(state.iterations()));
}

void BM_KeyToTextFrame_TrueColour(benchmark::State& state) {
    key_to_frame(state, ColourDepth::TrueColour);
}
void BM_KeyToTextFrame_Ansi16(benchmark::State& state) {
    key_to_frame(state, ColourDepth::Ansi16);
}
BENCHMARK(BM_KeyToTextFrame_TrueColour);
BENCHMARK(BM_KeyToTextFrame_Ansi16);

// A whole text screen drawn from scratch (start-up, resize, resume).
void BM_FullTextFrame(benchmark::State& state) {
    pc::Pc pc(machine());
    pc::Regs r;
    r.ax = 0x0003;
    pc.int10(r);
    // Attributes run from 0x1E to 0x36, a different one for each row, so the colours change from
    // row to row.
    for (int row = 0; row < 25; ++row)
        put(pc, row, 0, "  Show Picture  \xc9\xcd\xcd\xcd\xbb  Show Sequence  \xb3  System Info",
            uint8_t(0x1E + row));
    Painter painter(ColourDepth::TrueColour, GraphicsKind::Blocks);
    size_t bytes = 0;
    for (auto _ : state) {
        std::string out = painter.paint(pc.vga(), {80, 25}, true);
        bytes += out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes_per_frame"] =
        benchmark::Counter(double(bytes) / double(state.iterations()));
}
BENCHMARK(BM_FullTextFrame);

// 640x350 16-colour pictures: 0 an ordered-dither gradient (the worst case: colours
// change every pixel), 1 a drawing of flat shapes.
pc::PixelFrame picture(int kind) {
    // The sixteen thresholds of a 4 x 4 ordered dither, each of 0 to 15 once.
    static constexpr int kBayer[4][4] = {
        {0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    pc::PixelFrame f;
    f.width = 640;
    f.height = 350;
    f.rgba.resize(640 * 350 * 4);
    for (int y = 0; y < 350; ++y)
        for (int x = 0; x < 640; ++x) {
            int colour;
            if (kind == 0) {
                int dx = x - 320, dy = (y - 175) * 2;
                int v = (dx * dx + dy * dy) / 64 + x / 4;
                // A colour step is 64 and the thresholds add 0 to 60, so the fraction of a step
                // decides how many pixels get the next colour. At v = 100, thresholds 7 to 15
                // reach 128: nine pixels of sixteen take colour 2 and the others colour 1.
                colour = ((v + kBayer[y & 3][x & 3] * 4) / 64) % 16;
            } else {
                // Five bands of 70 rows in colours 1 to 5, as the background.
                colour = 1 + (y / 70);
                // A later shape covers an earlier one. Doubling dy makes each half as high as it
                // is wide in pixels, and testing pixel by pixel cuts off what passes the picture's
                // edge, as with the last one, centred at x = 623 with a radius of 43.
                for (int i = 0; i < 12; ++i) {
                    int cx = 40 + i * 53, cy = 60 + (i * 97) % 230, rad = 20 + (i * 13) % 40;
                    int dx = x - cx, dy = (y - cy) * 2;
                    if (dx * dx + dy * dy < rad * rad)
                        colour = (i + 7) % 16;
                }
                // Tested last, so the white corner lies over the shapes.
                if (x > 500 && y > 250)
                    colour = 15;
            }
            pc::Rgb c = pc::kStandardColours[size_t(colour)];
            uint8_t* p = &f.rgba[(size_t(y) * 640 + x) * 4];
            p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = 0xFF;
        }
    return f;
}

void BM_GraphicsFrame_Blocks(benchmark::State& state) {
    pc::PixelFrame f = picture(int(state.range(0)));
    CellGrid grid;
    size_t bytes = 0;
    for (auto _ : state) {
        // The grid is kept between passes, and both the conversion to cells and the encoding are
        // timed.
        picture_to_blocks(f, {80, 25}, CellShape{}, grid);
        std::string out = render_frame(nullptr, grid, {80, 25}, ColourDepth::TrueColour);
        bytes += out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes_per_frame"] =
        benchmark::Counter(double(bytes) / double(state.iterations()));
}
BENCHMARK(BM_GraphicsFrame_Blocks)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_GraphicsFrame_Sixel(benchmark::State& state) {
    pc::PixelFrame f = picture(int(state.range(0)));
    Placement p = fit_four_by_three({80, 25}, CellShape{}, 1);
    // The width follows from the columns of the placement and the default cell width, and the
    // height is three quarters of it.
    int width_px = p.columns * CellShape{}.width_px;
    size_t bytes = 0;
    for (auto _ : state) {
        std::string out = sixel_image(f, width_px, width_px * 3 / 4);
        bytes += out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes_per_frame"] =
        benchmark::Counter(double(bytes) / double(state.iterations()));
    // Reported because the size of the sixel data depends on the width encoded.
    state.counters["width_px"] = width_px;
}
BENCHMARK(BM_GraphicsFrame_Sixel)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_GraphicsFrame_Sixel640x480(benchmark::State& state) {
    pc::PixelFrame f = picture(int(state.range(0)));
    size_t bytes = 0;
    for (auto _ : state) {
        // A fixed size that does not depend on the cell shape: columns stay one to one and the 350
        // rows are stretched to 480.
        std::string out = sixel_image(f, 640, 480);
        bytes += out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes_per_frame"] =
        benchmark::Counter(double(bytes) / double(state.iterations()));
}
BENCHMARK(BM_GraphicsFrame_Sixel640x480)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_GraphicsFrame_Kitty(benchmark::State& state) {
    pc::PixelFrame f = picture(int(state.range(0)));
    Placement p = fit_four_by_three({80, 25}, CellShape{});
    size_t bytes = 0;
    for (auto _ : state) {
        // The size is given in cells, not pixels, so no pixel width is worked out here as for
        // sixel.
        std::string out = kitty_image(f, p.columns, p.rows, 1);
        bytes += out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes_per_frame"] =
        benchmark::Counter(double(bytes) / double(state.iterations()));
}
BENCHMARK(BM_GraphicsFrame_Kitty)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
