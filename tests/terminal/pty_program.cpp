// A small program for the pty tests: a PC shown through the terminal console, a screen
// written through the video BIOS and memory, and the keys it gets logged to a file.
//
//   terminal_pty_program MODE KEY_LOG [GFX]
//   MODE keys:    log keys until Esc, then end normally
//   MODE crash:   log one key, then crash (a write to a page that cannot be written: SIGSEGV)
//   MODE abort:   log one key, then abort (SIGABRT)
//   MODE graphics: switch to graphics mode 12h with colour bars, back to text on a key
//   MODE counter: count on row 3 every 2 ms, logging keys until Esc
//   MODE moving: mode 12h, columns of colours 8 pixels wide moving a column every 2 ms;
//                p stops and starts them, Esc ends
//   GFX: auto (default), blocks, kitty or sixel
//   ANSWER_MS: how long the console waits for the terminal's answer to a frame

#include "host/terminal/terminal_console.h"
#include "pc/keycodes.h"
#include "pc/pc.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

void put_text(pc::Pc& pc, int row, int column, const char* text, uint8_t attr) {
    for (int i = 0; text[i]; ++i) {
        uint32_t at = 0xB8000 + uint32_t((row * 80 + column + i) * 2);
        pc.memory().write8(at, uint8_t(text[i]));
        pc.memory().write8(at + 1, attr);
    }
}

void set_mode(pc::Pc& pc, uint8_t mode) {
    pc::Regs r;
    r.ax = mode;
    pc.int10(r);
}

// Sixteen vertical bars, one per colour, written through the planes' map mask.
void colour_bars(pc::Pc& pc) {
    for (int colour = 0; colour < 16; ++colour) {
        pc.out16(0x3C4, uint16_t(0x02 | (colour << 8))); // map mask: the colour's planes
        for (int y = 0; y < 480; ++y)
            for (int x = colour * 5; x < colour * 5 + 5; ++x)
                pc.memory().write8(0xA0000 + uint32_t(y * 80 + x), 0xFF);
    }
    pc.out16(0x3C4, 0x0F02);
}

// Columns eight pixels wide, each the colour after the one on its left, `shift` columns on.
void moving_columns(pc::Pc& pc, uint32_t shift) {
    for (int plane = 0; plane < 4; ++plane) {
        pc.out16(0x3C4, uint16_t(0x02 | (0x100 << plane)));
        for (uint32_t x = 0; x < 80; ++x) {
            uint8_t bits = ((x + shift) >> plane) & 1 ? 0xFF : 0x00;
            for (uint32_t y = 0; y < 480; ++y)
                pc.memory().write8(0xA0000 + y * 80 + x, bits);
        }
    }
    pc.out16(0x3C4, 0x0F02);
}

// A real memory fault, which no sanitizer intercepts before the signal handler.
void crash() {
    void* page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    *static_cast<volatile int*>(page) = 1;
}

host::GfxKind gfx_of(const char* name) {
    if (!name || std::strcmp(name, "auto") == 0)
        return host::GfxKind::Auto;
    if (std::strcmp(name, "kitty") == 0)
        return host::GfxKind::Kitty;
    if (std::strcmp(name, "sixel") == 0)
        return host::GfxKind::Sixel;
    return host::GfxKind::Blocks;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s keys|crash|graphics KEY_LOG [GFX]\n", argv[0]);
        return 2;
    }
    std::string mode = argv[1];
    std::FILE* log = std::fopen(argv[2], "w");
    if (!log)
        return 2;

    pc::PcConfig config;
    config.time = pc::TimeMode::Real;
    pc::Pc pc(config);
    set_mode(pc, 0x03);
    put_text(pc, 0, 0, "Terminal test", 0x1E);
    put_text(pc, 24, 60, "bottom right corner", 0x4F);

    host::TerminalOptions options;
    options.gfx = gfx_of(argc > 3 ? argv[3] : nullptr);
    if (argc > 4)
        options.answer_timeout_us = uint64_t(std::atoi(argv[4])) * 1000;
    options.actions.next_disk = [log](pc::Pc&) {
        std::fprintf(log, "disk\n");
        std::fflush(log);
    };
    std::string error;
    auto console = host::open_terminal_console(options, error);
    if (!console) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    std::fprintf(log, "graphics %d depth %d pid %d\n", int(console->graphics()),
                 int(console->depth()), int(::getpid()));
    std::fflush(log);
    pc.attach_console(console.get());

    if (mode == "counter" || mode == "moving") {
        bool columns = mode == "moving";
        if (columns)
            set_mode(pc, 0x12);
        try {
            bool moving = true;
            for (uint32_t step = 0;; step += moving) {
                if (columns) {
                    moving_columns(pc, step);
                } else {
                    char text[16];
                    std::snprintf(text, sizeof text, "%08u", step);
                    put_text(pc, 3, 0, text, 0x07);
                }
                pc.delay_ms(2);
                if (!pc.key_ready())
                    continue;
                uint16_t key = pc.get_key();
                std::fprintf(log, "%04X at %u\n", key, step);
                std::fflush(log);
                if (key == pc::key::kEsc)
                    break;
                if (columns && (key & 0xFF) == 'p')
                    moving = !moving;
            }
        } catch (const pc::SessionEnd& end) {
            std::fprintf(log, "session end %d\n", end.status);
        }
        pc.attach_console(nullptr);
        console.reset();
        std::fclose(log);
        return 0;
    }

    bool in_graphics = false;
    for (;;) {
        uint16_t key = 0;
        try {
            key = pc.get_key();
        } catch (const pc::SessionEnd& end) {
            std::fprintf(log, "session end %d\n", end.status);
            break;
        }
        std::fprintf(log, "%04X\n", key);
        std::fflush(log);
        if (mode == "crash")
            crash();
        if (mode == "abort")
            std::abort();
        if (key == pc::key::kEsc)
            break;
        if (mode == "graphics") {
            in_graphics = !in_graphics;
            if (in_graphics) {
                set_mode(pc, 0x12);
                colour_bars(pc);
            } else {
                set_mode(pc, 0x03);
                put_text(pc, 0, 0, "Back in text", 0x1E);
            }
        } else {
            char text[8];
            std::snprintf(text, sizeof text, "%04X", key);
            put_text(pc, 2, 0, text, 0x07);
        }
    }
    pc.attach_console(nullptr);
    for (const std::string& warning : console->warnings())
        std::fprintf(log, "warning: %s\n", warning.c_str());
    console.reset();
    std::fclose(log);
    return 0;
}
