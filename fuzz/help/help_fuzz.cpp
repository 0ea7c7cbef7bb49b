// Any help file through the kit's help window, driven by keys from a small alphabet. The
// window must never read past its buffers or hang, and leaving it must put back the screen,
// the cursor, the help category and every open file and window.
//
// Input: byte 0 says how many key bytes follow (modulo 48); the rest is the help file.

#include "kit/help.h"
#include "kit/kit.h"
#include "pc/console.h"
#include "pc/dos/dos.h"
#include "pc/keycodes.h"
#include "pc/pc.h"
#include "pc/vga/vga.h"

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;
namespace key = pc::key;

namespace {

constexpr uint16_t kAlphabet[] = {key::kUp,  key::kDown,  key::kLeft, key::kRight, key::kHome,
                                  key::kEnd, key::kEnter, key::kPgUp, key::kPgDn,  key::kAltF1,
                                  key::kF1,  key::kEsc,   0x2D78 /* x */};
constexpr int kMaxWaits = 2000; // far more than the keys and Esc presses can need

// Types the input's keys, then Esc until help has gone; a help that keeps waiting hangs.
class Keys : public pc::Console {
public:
    std::deque<uint16_t> keys;
    int waits = 0;
    void idle(pc::Pc& pc, pc::Idle why, uint64_t) override {
        if (why != pc::Idle::KeyWait)
            return;
        if (++waits > kMaxWaits)
            std::abort();
        uint16_t code = key::kEsc;
        if (!keys.empty()) {
            code = keys.front();
            keys.pop_front();
        }
        pc.keyboard().push(code);
    }
};

struct Machine {
    fs::path dir;
    Keys keys;
    std::unique_ptr<pc::Pc> pc;
    std::unique_ptr<kit::Kit> kit;

    Machine() {
        std::string pattern = (fs::temp_directory_path() / "vorlinde-help-fuzz-XXXXXX").string();
        dir = fs::canonical(::mkdtemp(pattern.data()));
        pc::PcConfig config;
        config.time = pc::TimeMode::Machine;
        config.dos.drives = {{'C', {dir}}};
        pc = std::make_unique<pc::Pc>(config);
        pc->attach_console(&keys);
        kit = std::make_unique<kit::Kit>(*pc);
    }
    ~Machine() {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
};

pc::TextFrame frame(pc::Pc& pc) {
    pc::TextFrame f;
    pc.vga().text_frame(f);
    return f;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Machine m;
    if (size == 0)
        return 0;
    const size_t key_count = std::min<size_t>(data[0] % 48, size - 1);
    m.keys.keys.clear();
    m.keys.waits = 0;
    for (size_t i = 0; i < key_count; ++i)
        m.keys.keys.push_back(kAlphabet[data[1 + i] % std::size(kAlphabet)]);
    {
        std::ofstream out(m.dir / "VRLNDPC.HLP", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data + 1 + key_count),
                  std::streamsize(size - 1 - key_count));
    }

    kit::Kit& kit = *m.kit;
    kit::Help help(kit); // fresh each run, so a crash reproduces from its input alone
    if (!help.set_up({.file_name = "vrlndpc.hlp"}))
        std::abort();
    const uint16_t category = data[0] & 0x80 ? 11 : 12;
    kit.set_help_category(category);
    const pc::TextFrame before = frame(*m.pc);
    const kit::CursorPos cursor = kit.cursor();
    for (int opening = 0; opening < 2; ++opening) // the page history spans openings
        kit.show_help();
    const pc::TextFrame after = frame(*m.pc);
    if (after.cells != before.cells || !(kit.cursor() == cursor) ||
        kit.help_category() != category || kit.open_window_count() != 0 ||
        m.pc->dos().open_file_count() != 0 || kit.in_help())
        std::abort();
    return 0;
}
