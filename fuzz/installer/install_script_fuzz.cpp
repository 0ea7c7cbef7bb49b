// Any bytes as install.001 through the script interpreter on a PC whose A: and C: are temp
// directories. Every key wait gets Enter until the session is ended; a fatal script error
// ends the program with status 1 and a message. Nothing may appear beside the two drives,
// and no file handle or far memory may outlive the run.

#include "installer/screen.h"
#include "installer/script.h"
#include "kit/kit.h"
#include "pc/dos/dos.h"
#include "pc/pc.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Presses Enter at each key wait; past the last one the session ends.
class EnterKeys : public pc::Console {
public:
    void idle(pc::Pc& pc, pc::Idle why, uint64_t) override {
        if (why != pc::Idle::KeyWait || !pc.keyboard().empty())
            return;
        if (++waits > 8)
            throw pc::SessionEnd{0};
        pc.keyboard().push(0x1C0D);
    }
    int waits = 0;
};

// One PC for the process: making one costs milliseconds (its DOS's directory watch), so each
// run starts the same one afresh instead.
struct Machine {
    fs::path root;
    std::unique_ptr<pc::Pc> pc;
    EnterKeys console;
    Machine() {
        std::string name = (fs::temp_directory_path() / "vorlinde-install-fuzz-XXXXXX").string();
        root = fs::canonical(::mkdtemp(name.data()));
        fs::create_directory(root / "a");
        fs::create_directory(root / "c");
        pc::PcConfig config;
        config.time = pc::TimeMode::Machine;
        config.dos.drives = {{'A', {root / "a"}}, {'C', {root / "c"}}};
        pc = std::make_unique<pc::Pc>(config);
        pc->attach_console(&console);
    }
    ~Machine() {
        pc.reset();
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Scripts of any length a disk would hold in practice: many lines of the full 254
    // characters, split lines, the limits of every field.
    if (size > 1 << 16)
        return 0;
    static Machine machine;
    pc::Pc& pc = *machine.pc;
    // Both drives hold only the script, whatever the last run left there.
    for (const char* dir : {"a", "c"})
        for (const auto& entry : fs::directory_iterator(machine.root / dir))
            fs::remove_all(entry.path());
    std::ofstream(machine.root / "a/install.001", std::ios::binary)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
    if (!pc.dos().chdir("C:\\") || !pc.dos().chdir("A:\\") || !pc.dos().set_drive('A'))
        std::abort();
    machine.console.waits = 0;
    const uint32_t free_bytes = pc.heap().free_bytes();
    const std::size_t output_bytes = pc.stdout_text().size();

    try {
        kit::Kit kit(pc);
        installer::InstallScreen screen;
        installer::set_up_screen(kit, screen);
        installer::run_install_script(pc, kit);
        installer::restore_screen(kit, screen);
    } catch (const pc::ProgramExit& exit) {
        if (exit.status != 1 || pc.stdout_text().size() == output_bytes)
            std::abort();
    } catch (const pc::SessionEnd&) {
    }
    if (pc.dos().open_file_count() != 0 || pc.heap().free_bytes() != free_bytes ||
        !pc.keyboard().empty())
        std::abort();
    for (const auto& entry : fs::directory_iterator(machine.root))
        if (entry.path().filename() != "a" && entry.path().filename() != "c")
            std::abort();
    return 0;
}
