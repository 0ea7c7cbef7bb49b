#pragma once

#include "pc/adapter.h"
#include "pc/clock.h"
#include "pc/console.h"
#include "pc/dos/config.h"
#include "pc/heap.h"
#include "pc/keyboard.h"
#include "pc/memory.h"
#include "pc/mouse.h"
#include "pc/program_exit.h"
#include "pc/regs.h"
#include "pc/speaker.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace pc {

class Vga;
class VideoBios;
class Xms;
namespace dos {
class Dos;
}

struct PcConfig {
    Adapter adapter = Adapter::VgaColour;
    // XMS capacity in KB; none means no XMS driver is installed.
    std::optional<uint32_t> xms_kb = 65535;
    TimeMode time = TimeMode::Real;
    // Whether a mouse and its driver are installed.
    bool mouse = true;
    dos::DosConfig dos;
};

// One PC: its devices, its BIOS and DOS. A program runs on it by calling these
// functions; whenever it waits, the attached console gets control.
class Pc {
public:
    explicit Pc(const PcConfig& config);
    ~Pc();
    Pc(const Pc&) = delete;
    Pc& operator=(const Pc&) = delete;

    Adapter adapter() const { return adapter_; }
    Clock& clock() { return clock_; }
    Memory& memory() { return memory_; }
    FarHeap& heap() { return heap_; }
    Keyboard& keyboard() { return keyboard_; }
    Mouse& mouse() { return mouse_; }
    Vga& vga() { return *vga_; }
    VideoBios& video_bios() { return *video_bios_; }
    // The XMS driver's entry point, or null when the PC has none.
    Xms* xms() { return xms_.get(); }
    dos::Dos& dos() { return *dos_; }

    void attach_console(Console* console) { console_ = console; }
    Console* console() const { return console_; }

    // I/O ports. A 16-bit write puts the low byte on `port` and the high byte on port + 1.
    uint8_t in8(uint16_t port);
    void out8(uint16_t port, uint8_t value);
    void out16(uint16_t port, uint16_t value);

    // Video BIOS services (interrupt 10h).
    void int10(Regs& regs);
    // Mouse driver services (interrupt 33h).
    void int33(Regs& regs) { mouse_.int33(regs); }

    // Interrupt flag. Nothing runs asynchronously on this PC, but the programs still mark
    // the register sequences that must not be broken.
    void disable_interrupts() { interrupts_enabled_ = false; }
    void enable_interrupts() { interrupts_enabled_ = true; }
    bool interrupts_enabled() const { return interrupts_enabled_; }

    // Keyboard services: wait for and take a key; check for one without waiting.
    uint16_t get_key();
    bool key_ready();
    // Waits until a key is in the buffer or the mouse has moved, pressed, released or
    // turned its wheel.
    void wait_input();
    // Lets `ms` milliseconds pass.
    void delay_ms(uint32_t ms);
    // The program is busy-waiting for the display or the clock: a moment passes.
    void poll_wait(uint32_t us);

    // DOS standard output: written at the cursor through the BIOS and handed to the host.
    void write_stdout(std::string_view text);
    const std::string& stdout_text() const { return stdout_text_; }
    [[noreturn]] void exit(int status);

private:
    void console_idle(Idle why, uint64_t until_us);

    Adapter adapter_;
    Clock clock_;
    Memory memory_;
    FarHeap heap_;
    Keyboard keyboard_;
    Mouse mouse_;
    Speaker speaker_;
    std::unique_ptr<Vga> vga_;
    std::unique_ptr<VideoBios> video_bios_;
    std::unique_ptr<Xms> xms_;
    std::unique_ptr<dos::Dos> dos_;
    Console* console_ = nullptr;
    bool interrupts_enabled_ = true;
    std::string stdout_text_;
};

// Disables interrupts for the life of the guard.
class InterruptsOff {
public:
    explicit InterruptsOff(Pc& pc) : pc_(pc) { pc_.disable_interrupts(); }
    ~InterruptsOff() { pc_.enable_interrupts(); }
    InterruptsOff(const InterruptsOff&) = delete;
    InterruptsOff& operator=(const InterruptsOff&) = delete;

private:
    Pc& pc_;
};

} // namespace pc
