// Show Sequence: loading frames into XMS, playback at speed 0 (the four plane moves and the
// flip are all a frame costs), and what the terminal front-end sends per played frame.
// The frames are the demo drive's ORBIT (320 x 200) and RIPPLE (640 x 350) pictures, named
// again as often as a benchmark needs.
//   animate_bench --benchmark_counters_tabular=true

#include "host/terminal/painter.h"
#include "kit/kit.h"
#include "pc/keycodes.h"
#include "pc/pc.h"
#include "pc/vga/vga.h"
#include "pc/xms.h"
#include "viewer/sequence/animate.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Sequence {
    const char* folder; // in the demo drive's SEQUENCE
    const char* prefix;
    int pictures;
    int frames; // loaded by the loading benchmark
};
constexpr Sequence kSequences[] = {{"ORBIT", "ORB", 40, 100}, {"RIPPLE", "RIP", 24, 60}};

// A drive whose FRAMES<n> folder holds `frames` pictures: the demo's, named again in turn.
fs::path scratch_drive() {
    static fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("animate_bench_" + std::to_string(::getpid()));
        for (int s = 0; s < 2; ++s) {
            const Sequence& q = kSequences[s];
            fs::path folder = d / ("FRAMES" + std::to_string(s));
            fs::create_directories(folder);
            for (int i = 0; i < q.frames; ++i) {
                char from[32], to[32];
                std::snprintf(from, sizeof from, "%s%02d.IFF", q.prefix, i % q.pictures);
                std::snprintf(to, sizeof to, "F%03d.IFF", i);
                fs::copy_file(fs::path(VORLINDE_DEMO_DRIVE) / "SEQUENCE" / q.folder / from,
                              folder / to, fs::copy_options::overwrite_existing);
            }
        }
        // Above ten frames the last one is the title picture of the width.
        fs::create_directories(d / "IMAGES");
        for (const char* title : {"TITLELVL.IFF", "TITLEMVL.IFF"})
            fs::copy_file(fs::path(VORLINDE_DEMO_DRIVE) / "IMAGES" / title, d / "IMAGES" / title,
                          fs::copy_options::overwrite_existing);
        return d;
    }();
    return dir;
}

std::vector<std::string> names(int frames) {
    std::vector<std::string> out;
    for (int i = 0; i < frames; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "F%03d.IFF", i);
        out.push_back(name);
    }
    return out;
}

// A wait for a key outside playback is an error box: the benchmark is wrong.
[[noreturn]] void fail_at_key_wait(pc::Pc& pc) {
    std::string screen;
    for (int i = 0; i < 80 * 25; ++i) {
        uint8_t ch = pc.memory().read8(0xB8000 + uint32_t(i) * 2);
        screen += ch ? char(ch) : ' ';
    }
    for (int row = 0; row < 25; ++row)
        std::fprintf(stderr, "%.80s\n", screen.c_str() + row * 80);
    std::abort();
}

// Leaves playback at its first look for a key.
class LeaveAtOnce : public pc::Console {
public:
    void idle(pc::Pc& pc, pc::Idle why, uint64_t) override {
        if (why == pc::Idle::KeyWait)
            fail_at_key_wait(pc);
        if (why == pc::Idle::Poll && !pc.vga().text_mode() && pc.keyboard().empty())
            pc.keyboard().push(pc::key::kEsc);
    }
};

struct Machine {
    explicit Machine(pc::Console& console) {
        pc::PcConfig config;
        config.time = pc::TimeMode::Machine;
        config.dos.drives.push_back({'C', {scratch_drive()}});
        pc.emplace(config);
        pc->attach_console(&console);
        kit.emplace(*pc);
        display.adapter = kit->adapter_class();
    }
    viewer::SequenceContext context() {
        return {*pc, *kit, display, values, [this] { kit->set_shadow(true, 0x08); }};
    }
    std::optional<pc::Pc> pc;
    std::optional<kit::Kit> kit;
    viewer::DisplayState display;
    viewer::SequenceValues values;
};

// The loader from the first picture's header to the last frame in XMS (and a playback
// that ends at once).
void BM_LoadSequence(benchmark::State& state) {
    const Sequence& q = kSequences[state.range(0)];
    const std::string folder = "FRAMES" + std::to_string(state.range(0));
    const auto list = names(q.frames);
    for (auto _ : state) {
        LeaveAtOnce console;
        Machine m(console);
        auto c = m.context();
        viewer::load_sequence(c, folder, list, [&](uint16_t) { return uint16_t(q.frames); });
    }
    state.counters["frames"] = q.frames;
}
BENCHMARK(BM_LoadSequence)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Brings playback to speed 0 in repeat mode, then counts flips (and, with a painter, paints
// each shown frame as the terminal front-end would) until `frames` have been shown.
class SpeedZero : public pc::Console {
public:
    SpeedZero(int frames, host::terminal::Painter* painter) : frames_(frames), painter_(painter) {}

    void idle(pc::Pc& pc, pc::Idle why, uint64_t) override {
        if (why == pc::Idle::KeyWait)
            fail_at_key_wait(pc);
        if (pc.vga().text_mode() || why != pc::Idle::Poll)
            return;
        if (setup_keys_ > 0) {
            if (pc.keyboard().empty()) {
                pc.keyboard().push(pc::key_for_char(--setup_keys_ == 0 ? 'r' : 'f'));
            }
            return;
        }
        uint32_t start = pc.vga().geometry().start;
        if (start == last_start_)
            return;
        last_start_ = start;
        if (shown_ == 0)
            began = Clock::now();
        if (painter_)
            bytes += painter_->paint(pc.vga(), {80, 25}, false).size();
        if (++shown_ == frames_) {
            ended = Clock::now();
            pc.keyboard().push(pc::key::kEsc);
        }
    }

    Clock::time_point began, ended;
    size_t bytes = 0;

private:
    int frames_;
    host::terminal::Painter* painter_;
    int setup_keys_ = 6; // five times "f" from speed 5, then "r"
    uint32_t last_start_ = ~0u;
    int shown_ = 0;
};

// The frames loaded once into a PC's XMS, then played for each iteration.
void play(benchmark::State& state, std::optional<host::terminal::GraphicsKind> kind) {
    const Sequence& q = kSequences[state.range(0)];
    const std::string folder = "FRAMES" + std::to_string(state.range(0));
    const auto list = names(q.pictures);
    constexpr int kFrames = 2000;
    double seconds = 0;
    size_t bytes = 0;
    int64_t shown = 0;
    for (auto _ : state) {
        std::optional<host::terminal::Painter> painter;
        if (kind)
            painter.emplace(host::terminal::ColourDepth::TrueColour, *kind);
        SpeedZero console(kFrames, painter ? &*painter : nullptr);
        Machine m(console);
        auto c = m.context();
        viewer::load_sequence(c, folder, list, [&](uint16_t) { return uint16_t(q.pictures); });
        double s = std::chrono::duration<double>(console.ended - console.began).count();
        state.SetIterationTime(s);
        seconds += s;
        bytes += console.bytes;
        shown += kFrames;
    }
    state.counters["frames_per_s"] = double(shown) / seconds;
    if (kind)
        state.counters["bytes_per_frame"] = double(bytes) / double(shown);
}

void BM_PlaySpeed0(benchmark::State& state) {
    play(state, std::nullopt);
}
BENCHMARK(BM_PlaySpeed0)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_PlaySpeed0_Blocks(benchmark::State& state) {
    play(state, host::terminal::GraphicsKind::Blocks);
}
void BM_PlaySpeed0_Sixel(benchmark::State& state) {
    play(state, host::terminal::GraphicsKind::Sixel);
}
void BM_PlaySpeed0_Kitty(benchmark::State& state) {
    play(state, host::terminal::GraphicsKind::Kitty);
}
BENCHMARK(BM_PlaySpeed0_Blocks)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlaySpeed0_Sixel)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlaySpeed0_Kitty)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
BENCHMARK_MAIN();
