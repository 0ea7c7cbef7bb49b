// Any bytes as a picture file through the picture viewer, in process, on a colour VGA:
// header, colour map and rows into the PC's planes and DAC, then a few of the viewer's keys
// taken from the input. While the picture is shown, the DAC holds the colour map's first
// 256 entries as the reader gives them; afterwards the PC is back in text mode 3 with no
// file open and all its far memory free.

#include "io/memory_stream.h"
#include "kit/kit.h"
#include "pc/dos/dos.h"
#include "pc/heap.h"
#include "pc/pc.h"
#include "viewer/display/view.h"
#include "viewer/image/ilbm.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The keys the viewer acts on: arrows, step sizes, grey, colours, reversed, the three
// modes; Esc ends.
constexpr std::array<uint16_t, 14> kKeys{0x4800, 0x5000, 0x4B00, 0x4D00, '1', '5', 'b',
                                         'c',    'i',    'l',    'm',    'h', 's', 'f'};

class Keys : public pc::Console {
public:
    void idle(pc::Pc& pc, pc::Idle why, uint64_t) override {
        if (why == pc::Idle::Delay || !pc.keyboard().empty())
            return;
        if (++waits > 40)
            throw pc::SessionEnd{3};
        if (check_dac && waits == 1)
            dac_checked = dac_holds_the_map(pc);
        pc.keyboard().push(next < keys.size() ? keys[next++] : uint16_t(0x011B));
    }
    bool dac_holds_the_map(pc::Pc& pc) const {
        const int entries = std::min<int>(map->entries, 256);
        pc.out8(0x3C7, 0);
        for (int i = 0; i < entries; ++i) {
            for (int k = 0; k < 3; ++k) {
                if (pc.in8(0x3C9) != (map->colours[size_t(i) * 3 + size_t(k)] >> 2))
                    return false;
            }
        }
        return true;
    }
    std::vector<uint16_t> keys;
    std::size_t next = 0;
    int waits = 0;
    const viewer::image::ColourMap* map = nullptr;
    bool check_dac = false;
    bool dac_checked = false;
};

struct Machine {
    fs::path root;
    std::unique_ptr<pc::Pc> pc;
    Keys console;
    Machine() {
        std::string name = (fs::temp_directory_path() / "vorlinde-picture-fuzz-XXXXXX").string();
        root = fs::canonical(::mkdtemp(name.data()));
        fs::create_directory(root / "PICTURE");
        pc::PcConfig config;
        config.time = pc::TimeMode::Machine;
        config.dos.drives = {{'C', {root}}};
        pc = std::make_unique<pc::Pc>(config);
        pc->attach_console(&console);
    }
    ~Machine() {
        pc.reset();
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
};

uint8_t video_mode(pc::Pc& pc) {
    pc::Regs r;
    r.ax = 0x0F00;
    pc.int10(r);
    return uint8_t(r.ax & 0xFF);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 1 << 17)
        return 0;
    static Machine machine;
    pc::Pc& pc = *machine.pc;
    FuzzedDataProvider in(data, size);
    // The keys come from the back, the file from the front.
    machine.console.keys.clear();
    for (int n = in.ConsumeIntegralInRange(0, 6); n > 0; --n)
        machine.console.keys.push_back(
            kKeys[in.ConsumeIntegralInRange<std::size_t>(0, kKeys.size() - 1)]);
    const std::vector<uint8_t> file = in.ConsumeRemainingBytes<uint8_t>();
    std::ofstream(machine.root / "PICTURE" / "A.IFF", std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));

    // What the reader makes of the header, for the DAC check.
    viewer::image::ImageDescriptor descriptor;
    viewer::image::ColourMap map;
    io::MemoryInputStream header(file);
    machine.console.check_dac = viewer::image::iff_read_header(header, descriptor, map) == 0;
    machine.console.map = &map;
    machine.console.next = 0;
    machine.console.waits = 0;
    machine.console.dac_checked = false;

    const uint32_t free_bytes = pc.heap().free_bytes();
    bool ended = false;
    try {
        kit::Kit kit(pc);
        viewer::DisplayState display;
        display.adapter = kit.adapter_class();
        viewer::PictureState picture;
        viewer::PictureContext context{pc, kit, display, picture};
        viewer::show_picture(context, "C:\\PICTURE\\A.IFF");
    } catch (const pc::SessionEnd&) {
        ended = true; // help or an error box waited longer than the keys last
    }
    if (pc.dos().open_file_count() != 0 || pc.heap().free_bytes() != free_bytes)
        std::abort();
    if (!ended && video_mode(pc) != 3)
        std::abort();
    if (machine.console.check_dac && machine.console.waits > 0 && !ended &&
        !machine.console.dac_checked)
        std::abort();
    pc.keyboard().clear();
    return 0;
}
