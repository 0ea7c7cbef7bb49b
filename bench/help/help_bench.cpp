// F1 to the first page drawn, and PgDn to the next page drawn, on a help file of 200
// categories of three pages each, read through the PC's DOS; in-process, machine time.

#include "kit/help.h"
#include "kit/kit.h"
#include "pc/console.h"
#include "pc/keycodes.h"
#include "pc/pc.h"
#include "tools/help/helpc.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kCategories = 200;

// 200 categories; each page full of text, with 16 cross-references to other topics.
std::string help_source() {
    std::string s;
    for (int c = 1; c <= kCategories; ++c) {
        s += "@category " + std::to_string(c) + " Topic " + std::to_string(c) + "\n";
        for (int page = 0; page < 3; ++page) {
            if (page > 0)
                s += "@page\n";
            for (int row = 0; row < 22; ++row)
                s += "Row " + std::to_string(row) + " of a page of help text" +
                     (row % 3 == 0
                          ? ", see ^Topic " + std::to_string(c % kCategories + 1) +
                                "^ and ^Topic " + std::to_string((c + 7) % kCategories + 1) + "^.\n"
                          : ", plain words that fill the row to the right.\n");
        }
    }
    return s;
}

// Notes when the help waits for a key, and types the next one.
class Keys : public pc::Console {
public:
    std::deque<uint16_t> keys;
    std::vector<Clock::time_point> waits;
    void idle(pc::Pc& pc, pc::Idle why, uint64_t) override {
        if (why != pc::Idle::KeyWait)
            return;
        waits.push_back(Clock::now());
        pc.keyboard().push(keys.empty() ? pc::key::kEsc : keys.front());
        if (!keys.empty())
            keys.pop_front();
    }
};

struct Fixture {
    fs::path dir = fs::temp_directory_path() / ("help_bench_" + std::to_string(::getpid()));
    Keys keys;
    std::unique_ptr<pc::Pc> pc;
    std::unique_ptr<kit::Kit> kit;
    std::unique_ptr<kit::Help> help;

    Fixture() {
        fs::create_directories(dir);
        auto compiled = tools::help::compile_help(help_source());
        if (!compiled.problems.empty())
            std::abort();
        std::ofstream(dir / "VRLNDPC.HLP", std::ios::binary) << compiled.bytes;
        pc::PcConfig config;
        config.time = pc::TimeMode::Machine;
        config.dos.drives = {{'C', {dir}}};
        pc = std::make_unique<pc::Pc>(config);
        pc->attach_console(&keys);
        kit = std::make_unique<kit::Kit>(*pc);
        help = std::make_unique<kit::Help>(*kit);
        if (!help->set_up({.file_name = "vrlndpc.hlp"}))
            std::abort();
        // The last category: the whole index is read to find it.
        kit->set_help_category(kCategories);
    }
    ~Fixture() {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
};

void BM_F1ToFirstPage(benchmark::State& state) {
    Fixture f;
    for (auto _ : state) {
        f.keys.waits.clear();
        const auto start = Clock::now();
        f.kit->show_help();
        state.SetIterationTime(std::chrono::duration<double>(f.keys.waits.at(0) - start).count());
    }
}
BENCHMARK(BM_F1ToFirstPage)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_PgDnToNextPage(benchmark::State& state) {
    Fixture f;
    for (auto _ : state) {
        f.keys.waits.clear();
        f.keys.keys = {pc::key::kPgDn};
        f.kit->show_help();
        state.SetIterationTime(
            std::chrono::duration<double>(f.keys.waits.at(1) - f.keys.waits.at(0)).count());
    }
}
BENCHMARK(BM_PgDnToNextPage)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
