// In-process speed of the compositor: four 640 x 480 sources at scale 2 in four places, into
// "640 x 480", from memory to memory.

#include "bench/paste/sources.h"
#include "viewer/paste/paste.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Times one complete paste per iteration, from four ILBM files held in memory to an output stream
// in memory. The source files and the work buffer are made once before the loop, while the
// settings and the streams are made afresh in each pass and so count in the time.
void BM_PasteFourSources640x480(benchmark::State& state) {
    std::vector<std::vector<std::uint8_t>> files;
    for (int k = 0; k < 4; ++k)
        files.push_back(bench_paste::make_source(k));
    // Sized from the target width, so 640 here must agree with target_width below.
    std::vector<std::uint8_t> work(viewer::paste_work_bytes(640));
    std::size_t written = 0;
    for (auto _ : state) {
        std::array<std::unique_ptr<io::MemoryInputStream>, 4> in;
        viewer::PasteSettings s;
        s.target_width = 640;
        s.target_height = 480;
        s.scale = 2;
        s.x_pos = bench_paste::kX;
        s.y_pos = bench_paste::kY;
        s.source_count = 4;
        for (int k = 0; k < 4; ++k) {
            in[k] = std::make_unique<io::MemoryInputStream>(files[k]);
            s.sources[k] = in[k].get();
        }
        // Declared inside the loop so that each paste starts with an empty output and out_bytes is
        // the size of one result, not a sum.
        io::MemoryOutputStream out;
        s.destination = &out;
        if (viewer::paste_compose(s, work) != 0)
            state.SkipWithError("paste_compose failed");
        written = out.bytes().size();
        benchmark::DoNotOptimize(written);
    }
    state.counters["out_bytes"] = double(written);
    state.counters["pastes/s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PasteFourSources640x480)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
