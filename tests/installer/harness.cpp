/*
 * Runs the installer inside the test process on a PC built for that one run, and offers the file
 * helpers that prepare and inspect its drives. run_installer sets up drives, console, prompt and
 * heap in that order, calls program_main and turns its return or exception into a status.
 * Meanwhile Answers is called back at idle moments, records the screen in the shared Outcome and
 * pushes the next key. The console must be detached before run_installer returns, because it
 * refers to local objects.
 */
#include "tests/installer/harness.h"

#include "installer/main.h"
#include "kit/text_screen.h"
#include "pc/dos/dos.h"
#include "pc/pc.h"
#include "pc/regs.h"

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace installer::testing {

namespace fs = std::filesystem;

TempDir::TempDir() {
    std::random_device random;
    path_ = fs::temp_directory_path() /
            ("vorlinde-installer-test-" + std::to_string(random()) + std::to_string(random()));
    fs::create_directories(path_);
}

TempDir::~TempDir() {
    // The error_code form does not throw for a failed removal; an exception leaving a destructor
    // would end the test program.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

void write_file(const fs::path& path, const std::string& bytes) {
    // Lets callers name files in directories that do not exist yet, such as OUT/MEM.
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened yields an empty string, so a test that must tell missing from
    // empty also checks tree().
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> tree(const fs::path& root) {
    std::vector<std::string> out;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        std::string name = fs::relative(entry.path(), root).generic_string();
        out.push_back(entry.is_directory() ? name + "/" : name);
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::string> Screen::window_lines() const {
    std::vector<std::string> lines;
    for (int r = 11; r <= 19; ++r) {
        // Each cell is one byte here, so string offsets are screen columns.
        std::string line = rows[size_t(r)].substr(6, 69);
        line.erase(line.find_last_not_of(' ') + 1);
        lines.push_back(line);
    }
    return lines;
}

namespace {

Screen capture(pc::Pc& pc) {
    kit::TextScreen text(pc);
    Screen s;
    for (int r = 0; r < kit::TextScreen::kRows; ++r) {
        std::string row;
        std::vector<uint8_t> attrs;
        for (int c = 0; c < kit::TextScreen::kColumns; ++c) {
            uint16_t cell = text.cell(r, c);
            // A zero character counts as a blank, or trimming and comparing lines would treat it
            // as text.
            row += char(cell & 0xFF ? cell & 0xFF : ' ');
            attrs.push_back(uint8_t(cell >> 8));
        }
        s.rows.push_back(row);
        s.attrs.push_back(attrs);
    }
    pc::Regs regs;
    // INT 10h function 03h returns the cursor's shape in CX and its position in DX; bit 5 of CH,
    // 2000h in CX, hides it.
    regs.ax = 0x0300;
    pc.int10(regs);
    s.cursor_hidden = (regs.cx & 0x2000) != 0;
    s.cursor_row = regs.dh();
    s.cursor_column = regs.dl();
    return s;
}

// Answers each key wait from the list; a wait with no answer left ends the session.
class Answers : public pc::Console {
public:
    Answers(const std::vector<Answer>& answers, Outcome& outcome)
        : answers_(answers), outcome_(outcome) {}

    void idle(pc::Pc& pc, pc::Idle why, uint64_t) override {
        // A key still in the buffer means that the last answer has not been read, so no new one is
        // used up.
        if (why != pc::Idle::KeyWait || !pc.keyboard().empty())
            return;
        // Recorded before the list is checked, so the wait that ends the session is kept too.
        outcome_.waits.push_back(capture(pc));
        if (next_ >= answers_.size())
            throw pc::SessionEnd{3};
        const Answer& a = answers_[next_++];
        // The disk is changed before the key is pushed, so the program finds the new state when it
        // wakes.
        if (a.eject)
            pc.dos().eject('A');
        if (a.next_disk)
            pc.dos().next_disk('A');
        pc.keyboard().push(a.key);
    }

private:
    const std::vector<Answer>& answers_;
    Outcome& outcome_;
    size_t next_ = 0;
};

} // namespace

Outcome run_installer(const Machine& setup) {
    pc::PcConfig config;
    config.time = pc::TimeMode::Machine;
    config.dos.drives.push_back({'A', setup.a_disks});
    config.dos.drives.push_back({'C', {setup.c_drive}});
    if (!setup.d_drive.empty())
        config.dos.drives.push_back({'D', setup.d_drive});
    config.dos.start_directory = "A:\\";
    pc::Pc pc(config);

    Outcome outcome;
    Answers answers(setup.answers, outcome);
    pc.attach_console(&answers);
    // A shell prompt on the user's screen, the cursor after it.
    kit::TextScreen text(pc);
    for (size_t i = 0; i < setup.screen_before.size(); ++i)
        text.put(0, int(i), uint8_t(setup.screen_before[i]), 0x07);
    pc::Regs at;
    // Function 02h sets the cursor: "C>" gives DX = 2, row 0 and column 2.
    at.ax = 0x0200;
    at.dx = uint16_t(setup.screen_before.size());
    pc.int10(at);
    outcome.before = capture(pc);

    pc::FarBlock filler;
    if (setup.heap_left_bytes) {
        uint32_t largest = pc.heap().largest_free_bytes();
        // The block is held until the run is over, leaving the requested size of the largest free
        // block.
        if (largest > *setup.heap_left_bytes)
            filler = pc.heap().allocate(largest - *setup.heap_left_bytes);
    }
    try {
        installer::program_main(pc);
        outcome.status = 0;
    } catch (const pc::ProgramExit& exit) {
        outcome.status = exit.status;
    } catch (const pc::SessionEnd& end) {
        // The added 100 keeps a session that ran out (103) apart from the program's own exit
        // codes.
        outcome.status = 100 + end.status;
    }
    pc.attach_console(nullptr);
    outcome.after = capture(pc);
    outcome.stdout_text = pc.stdout_text();
    outcome.current_directory = pc.dos().getcwd().value_or("?");
    if (auto host = pc.dos().host_path_of_current_directory())
        outcome.host_current_directory = *host;
    return outcome;
}

} // namespace installer::testing
