#include "pc/pc.h"

#include "pc/bios/video_bios.h"
#include "pc/dos/dos.h"
#include "pc/vga/vga.h"
#include "pc/xms.h"

#include <chrono>
#include <thread>

namespace pc {

namespace {

// Where the far heap begins: below it lie DOS and the program itself.
constexpr uint16_t kHeapFirstSegment = 0x2000;
constexpr uint16_t kHeapEndSegment = 0xA000;
// Machine time that one look at the keyboard costs.
constexpr uint32_t kKeyPollUs = 100;

} // namespace

Pc::Pc(const PcConfig& config)
    : adapter_(config.adapter), clock_(config.time), memory_(clock_),
      heap_(memory_, kHeapFirstSegment, kHeapEndSegment), keyboard_(memory_),
      mouse_(memory_, config.mouse) {
    vga_ = std::make_unique<Vga>(
        has_vga_registers(adapter_) ? VgaPersonality::Vga : VgaPersonality::Ega, clock_);
    memory_.attach_video(vga_.get());
    mouse_.attach_card(vga_.get());
    video_bios_ = std::make_unique<VideoBios>(*vga_, memory_, adapter_);
    video_bios_->power_on();
    if (config.xms_kb)
        xms_ = std::make_unique<Xms>(memory_, *config.xms_kb);
    dos_ = std::make_unique<dos::Dos>(config.dos);
}

Pc::~Pc() = default;

uint8_t Pc::in8(uint16_t port) {
    if (port >= 0x3B0 && port <= 0x3DF)
        return vga_->port_in(port);
    if (port == 0x61 || (port >= 0x40 && port <= 0x43))
        return speaker_.port_in(port);
    return 0xFF;
}

void Pc::out8(uint16_t port, uint8_t value) {
    if (port >= 0x3B0 && port <= 0x3DF) {
        vga_->port_out(port, value);
    } else if (port == 0x61 || (port >= 0x40 && port <= 0x43)) {
        if (speaker_.port_out(port, value) && console_)
            console_->speaker(*this, speaker_.tone_hz());
    }
}

void Pc::out16(uint16_t port, uint16_t value) {
    out8(port, uint8_t(value));
    out8(uint16_t(port + 1), uint8_t(value >> 8));
}

void Pc::int10(Regs& regs) {
    // The mouse driver watches mode changes so that its pointer never lands in a new screen.
    bool mode_change = regs.ah() == 0x00;
    if (mode_change)
        mouse_.before_mode_change();
    video_bios_->int10(regs);
    if (mode_change)
        mouse_.after_mode_change();
}

void Pc::console_idle(Idle why, uint64_t until_us) {
    if (console_)
        console_->idle(*this, why, until_us);
}

uint16_t Pc::get_key() {
    while (keyboard_.empty()) {
        // With nothing to type the keys, the session cannot go on.
        if (!console_)
            throw SessionEnd{3};
        console_idle(Idle::KeyWait, 0);
    }
    return *keyboard_.pop();
}

void Pc::wait_input() {
    uint64_t events = mouse_.event_count();
    while (keyboard_.empty() && mouse_.event_count() == events) {
        if (!console_)
            throw SessionEnd{3};
        console_idle(Idle::KeyWait, 0);
    }
}

bool Pc::key_ready() {
    clock_.pass_us(kKeyPollUs);
    // The next timer tick is the next thing a polling program can be waiting for.
    console_idle(Idle::Poll, clock_.next_tick_us());
    return !keyboard_.empty();
}

void Pc::delay_ms(uint32_t ms) {
    uint64_t target = clock_.now_us() + uint64_t(ms) * 1000;
    if (clock_.mode() == TimeMode::Machine) {
        clock_.advance_to_us(target);
        console_idle(Idle::Delay, target);
        return;
    }
    while (clock_.now_us() < target) {
        if (console_)
            console_idle(Idle::Delay, target);
        else
            std::this_thread::sleep_for(std::chrono::microseconds(target - clock_.now_us()));
    }
}

void Pc::poll_wait(uint32_t us) {
    clock_.pass_us(us);
}

void Pc::write_stdout(std::string_view text) {
    for (char c : text) {
        // The C runtime's text mode turns each newline into CR LF.
        if (c == '\n') {
            Regs cr;
            cr.ax = 0x0E0D;
            int10(cr);
        }
        Regs r;
        r.ax = uint16_t(0x0E00 | uint8_t(c));
        int10(r);
    }
    stdout_text_.append(text);
    if (console_)
        console_->program_output(text);
}

void Pc::exit(int status) {
    throw ProgramExit{status};
}

} // namespace pc
