// In-process speed of the picture code on the 4000 x 3000 benchmark pictures: header plus all
// plane rows decoded, the same with the conversion to chunky indices, the converters' decode to
// RGB on 1 and 4 threads, the ByteRun1 packer, and memcpy of the same bytes as the limit.

#include "bench/image/bench_picture.h"
#include "io/memory_stream.h"
#include "tools/ilbm/ilbm_decode.h"
#include "tools/ilbm/picture.h"
#include "viewer/image/ilbm.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <map>
#include <vector>

namespace vi = viewer::image;
namespace ti = tools::ilbm;

namespace {

struct Fixture {
    ti::IndexedPicture picture;
    std::vector<std::uint8_t> file;       // the ILBM our writer makes of it
    std::vector<std::uint8_t> plane_rows; // every plane row, in BODY order
    std::uint32_t row_bytes = 0;
};

const Fixture& fixture(unsigned planes) {
    static std::map<unsigned, Fixture> made;
    auto [it, fresh] = made.try_emplace(planes);
    Fixture& f = it->second;
    if (fresh) {
        f.picture = bench_image::make_bench_picture(planes);
        io::MemoryOutputStream out;
        std::string error;
        ti::encode_picture(out, f.picture, error);
        f.file = out.bytes();
        f.row_bytes = vi::plane_row_bytes(static_cast<std::uint16_t>(f.picture.width));
        f.plane_rows.resize(std::size_t{f.row_bytes} * planes * f.picture.height);
        std::vector<std::uint8_t> indices(std::size_t{f.row_bytes} * 8, 0);
        std::array<std::uint8_t*, 8> rows{};
        for (std::uint32_t y = 0; y < f.picture.height; ++y) {
            std::memcpy(indices.data(), f.picture.pixels.data() + std::size_t{y} * f.picture.width,
                        f.picture.width);
            for (unsigned p = 0; p < planes; ++p) {
                rows[p] = f.plane_rows.data() + (std::size_t{y} * planes + p) * f.row_bytes;
            }
            ti::indices_to_planes(indices.data(), planes, f.row_bytes, rows.data());
        }
    }
    return f;
}

void set_rates(benchmark::State& state, const Fixture& f, std::size_t bytes) {
    const double pixels = double(f.picture.width) * f.picture.height;
    state.counters["Mpixel/s"] =
        benchmark::Counter(pixels * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
}

// Header and every plane row into one row buffer, as the viewer reads a picture.
void BM_DecodeRows(benchmark::State& state) {
    const Fixture& f = fixture(static_cast<unsigned>(state.range(0)));
    vi::RowBuffer row;
    for (auto _ : state) {
        io::MemoryInputStream in(f.file);
        vi::ImageDescriptor d;
        vi::ColourMap map;
        vi::iff_read_header(in, d, map);
        const std::uint32_t rows = std::uint32_t{d.height} * vi::rows_per_picture_row(d);
        for (std::uint32_t r = 0; r < rows; ++r) {
            vi::iff_read_row(in, d, row);
            benchmark::DoNotOptimize(row.data());
        }
    }
    set_rates(state, f, f.plane_rows.size());
}

// The whole decode of ilbm2png: rows plus the conversion to one index byte per pixel.
void BM_DecodeToIndices(benchmark::State& state) {
    const Fixture& f = fixture(static_cast<unsigned>(state.range(0)));
    for (auto _ : state) {
        io::MemoryInputStream in(f.file);
        ti::IndexedPicture picture;
        std::string error;
        ti::decode_picture(in, picture, error);
        benchmark::DoNotOptimize(picture.pixels.data());
    }
    set_rates(state, f, f.plane_rows.size());
}

// The decode of ilbm2png --ppm: every row as RGB, on 1 or 4 threads.
void BM_DecodeToRgb(benchmark::State& state) {
    const Fixture& f = fixture(static_cast<unsigned>(state.range(0)));
    const auto threads = static_cast<unsigned>(state.range(1));
    for (auto _ : state) {
        ti::PictureDecoder decoder;
        std::string error;
        decoder.start(f.file, error);
        ti::decode_rgb_rows(decoder, threads, [](const std::uint8_t* rows, std::uint32_t) {
            benchmark::DoNotOptimize(rows);
            return true;
        });
    }
    set_rates(state, f, f.plane_rows.size());
}

// Every plane row of the picture through pack_row.
void BM_PackRow(benchmark::State& state) {
    const Fixture& f = fixture(static_cast<unsigned>(state.range(0)));
    std::vector<std::uint8_t> packed(vi::packed_bound(f.row_bytes));
    std::size_t produced = 0;
    for (auto _ : state) {
        produced = 0;
        const std::uint8_t* source = f.plane_rows.data();
        const std::uint8_t* end = source + f.plane_rows.size();
        while (source != end) {
            std::uint8_t* destination = packed.data();
            produced += vi::pack_row(source, destination, f.row_bytes);
            benchmark::DoNotOptimize(packed.data());
        }
    }
    set_rates(state, f, f.plane_rows.size());
    state.counters["packed %"] = 100.0 * double(produced) / double(f.plane_rows.size());
}

// The limit: copying the same plane-row bytes once.
void BM_Memcpy(benchmark::State& state) {
    const Fixture& f = fixture(static_cast<unsigned>(state.range(0)));
    std::vector<std::uint8_t> copy(f.plane_rows.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), f.plane_rows.data(), f.plane_rows.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    set_rates(state, f, f.plane_rows.size());
}

BENCHMARK(BM_DecodeRows)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeToIndices)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeToRgb)
    ->Args({4, 1})
    ->Args({4, 4})
    ->Args({8, 1})
    ->Args({8, 4})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_PackRow)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Memcpy)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
