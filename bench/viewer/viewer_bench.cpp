// Start-up to the idle main menu, and Enter on a picture to the picture on the screen,
// both on a headless PC in machine time.

#include "io/memory_stream.h"
#include "kit/kit.h"
#include "pc/pc.h"
#include "viewer/display/view.h"
#include "viewer/image/ilbm.h"
#include "viewer/shell/main.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Ends the run the first time the program looks for a key.
class StopAtFirstKey : public pc::Console {
public:
    // Delays pass, so timed waits run their course; another kind of idle throws, and the exception
    // unwinds through the viewer to the benchmark's catch.
    void idle(pc::Pc&, pc::Idle why, uint64_t) override {
        if (why != pc::Idle::Delay)
            throw pc::SessionEnd{0};
    }
};

fs::path scratch_drive() {
    // The static runs the lambda once, so machine() and make_picture() share one directory; the
    // process id keeps simultaneous runs apart.
    static fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("viewer_bench_" + std::to_string(::getpid()));
        fs::create_directories(d / "PICTURE");
        return d;
    }();
    return dir;
}

pc::PcConfig machine() {
    pc::PcConfig config;
    config.time = pc::TimeMode::Machine;
    config.dos.drives.push_back({'C', {scratch_drive()}});
    return config;
}

void BM_StartupToIdleMenu(benchmark::State& state) {
    for (auto _ : state) {
        // Built inside the timed loop, so making and destroying the PC counts towards start-up.
        pc::Pc pc(machine());
        StopAtFirstKey console;
        pc.attach_console(&console);
        try {
            viewer::program_main(pc);
        } catch (const pc::SessionEnd&) {
        }
    }
}
BENCHMARK(BM_StartupToIdleMenu)->Unit(benchmark::kMillisecond);

// A 16-colour picture of busy plasma-like content, written once.
std::string make_picture(int width, int height) {
    namespace img = viewer::image;
    // Named by width alone (640 gives P640.IFF), so sizes under test must differ in width, or the
    // second would get the first one's file.
    std::string name = "P" + std::to_string(width) + ".IFF";
    fs::path file = scratch_drive() / "PICTURE" / name;
    // The library may call a benchmark several times while it settles the iteration count; later
    // calls reuse the file.
    if (fs::exists(file))
        return "C:\\PICTURE\\" + name;
    img::ImageDescriptor d;
    d.width = uint16_t(width);
    d.height = uint16_t(height);
    d.planes = 4;
    d.compression = 1;
    img::ColourMap map;
    map.entries = 16;
    // Sixteen colours of three bytes; the largest value, 47 * 5 = 235, still fits a byte.
    map.colours = std::make_unique<uint8_t[]>(48);
    for (int i = 0; i < 48; ++i)
        map.colours[i] = uint8_t(i * 5);
    io::MemoryOutputStream out;
    img::WriterState s;
    img::iff_write_header(out, s, d, map);
    std::vector<uint8_t> row(img::plane_row_bytes(d));
    for (int y = 0; y < height; ++y)
        for (int p = 0; p < 4; ++p) {
            // Bits are only ever set below, so the last plane's must be cleared first.
            std::fill(row.begin(), row.end(), 0);
            // The colour is the low four bits of the sum, and plane p takes bit p, leftmost pixel
            // in the top bit. At x = 100, y = 50 the sum is 20 + 16 + 51 = 87, colour 7, so planes
            // 0 to 2 set 08h in byte 12.
            for (int x = 0; x < width; ++x)
                if (((x / 5 + y / 3 + (x * y) / 97) >> p) & 1)
                    row[x / 8] |= uint8_t(0x80 >> (x % 8));
            img::iff_write_row(out, s, d, row.data());
        }
    img::iff_finish(out, s);
    // The temporary stream closes at the end of this statement, so the file is complete before its
    // path is returned.
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(out.bytes().data()),
               std::streamsize(out.bytes().size()));
    return "C:\\PICTURE\\" + name;
}

void BM_PictureReady(benchmark::State& state) {
    std::string path = make_picture(int(state.range(0)), int(state.range(1)));
    // Machine and kit are made once, outside the timing, and serve all iterations; only
    // show_picture up to its first idle that isn't a delay is measured.
    pc::Pc pc(machine());
    kit::Kit kit(pc);
    viewer::DisplayState display;
    display.adapter = kit.adapter_class();
    viewer::PictureState picture;
    viewer::PictureContext context{pc, kit, display, picture};
    StopAtFirstKey console;
    pc.attach_console(&console);
    for (auto _ : state) {
        try {
            viewer::show_picture(context, path);
        } catch (const pc::SessionEnd&) {
        }
    }
    state.SetLabel(std::to_string(state.range(0)) + "x" + std::to_string(state.range(1)));
}
// The arguments are width, then height, as state.range(0) and state.range(1) read them.
BENCHMARK(BM_PictureReady)->Args({640, 480})->Args({1024, 600})->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
