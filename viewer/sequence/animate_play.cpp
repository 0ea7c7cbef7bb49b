// Playback: each frame's four plane images moved from XMS into the hidden page, then the
// page shown by the CRTC start address, held for the dwell of the speed setting.
#include "kit/kit.h"
#include "pc/keycodes.h"
#include "pc/pc.h"
#include "pc/vga/registers.h"
#include "viewer/sequence/animate.h"

#include <algorithm>
#include <array>

namespace viewer {

namespace {

constexpr uint16_t kVideoSegment = 0xA000;
constexpr uint16_t kPageB = 0x6D60; // byte 28000 of each plane
// The first rows of a 320 x 256 plane shown when Down moves the view 56 rows on.
constexpr uint16_t kLowerViewShift = 0x08C0;
constexpr uint32_t kMovedPlaneBytes0D = 10240; // 256 rows of a 320-pixel plane
constexpr uint32_t kMovedPlaneBytes10 = 28000; // 350 rows of a 640-pixel plane
constexpr uint16_t kPlaybackHelp = 9;

// Indexed by the speed setting; the hold is this count times tick_ms. Speed 5 holds a frame 4 x
// 200 = 800 ms, speed 14 holds it 65 x 200 ms = 13 s, speed 1 a single 60 ms tick, and speed 0
// does not wait.
constexpr std::array<uint8_t, 15> kDwellTicks{1, 1, 1, 2, 3, 4, 5, 7, 9, 12, 17, 23, 33, 46, 65};
constexpr int kLastFrameSpeed = 6;
constexpr int kStartSpeed = 5;
constexpr int kSlowestSpeed = 14;

// Tick length at a speed setting; the last frame always ticks at 200 ms.
uint32_t tick_ms(int speed, bool last_frame) {
    if (last_frame)
        return 200;
    return speed == 0 ? 0 : speed == 1 ? 60 : 200;
}

struct Page {
    uint16_t address;       // offset in segment A000h
    uint16_t display_start; // CRTC start address when the page is shown
};

// Shared by the play loop and the key handler, which steers the loop through it: setting ticks to
// dwell ends the hold of the frame on screen, 0 starts it again, and reload asks the loop to write
// the palette.
struct Playback {
    uint16_t frames = 1;
    bool running = true;
    int current = -1;
    int next_page = 0;  // 0: page A, 1: page B
    int shown_page = 1; // the page the CRTC shows
    bool reverse = false;
    bool play_once = true;
    bool paused = false;
    bool stepping = false;
    bool saved_reverse = false;
    int speed = kStartSpeed;
    int frame_dwell = kDwellTicks[kStartSpeed];
    bool grey = false;
    bool inverted = false;
    bool reload = false;
    // The tick loop of the frame on screen.
    int dwell = 0;
    int ticks = 0;
    std::array<Page, 2> pages{{{0, 0}, {kPageB, kPageB}}};
};

void set_mode(pc::Pc& pc, uint8_t mode) {
    pc::Regs r;
    // The 8-bit mode leaves AH at 0, the BIOS function that sets the mode; bit 7 of the mode keeps
    // video memory.
    r.ax = mode;
    pc.int10(r);
}

void show_page(pc::Pc& pc, const Page& page) {
    // Each register takes an index write and a data write; an interrupt handler moving the index
    // in between would send the byte to another register. Page B's 6D60h goes out as 6Dh to 0Ch
    // and 60h to 0Dh.
    pc::InterruptsOff off(pc);
    pc.out8(0x3D4, 0x0C);
    pc.out8(0x3D5, uint8_t(page.display_start >> 8));
    pc.out8(0x3D4, 0x0D);
    pc.out8(0x3D5, uint8_t(page.display_start));
}

// The entry of a colour table, or black past its end.
std::array<uint8_t, 3> colour_entry(const image::ColourMap& map, int index) {
    if (index >= map.entries || !map.colours)
        return {0, 0, 0};
    const uint8_t* rgb = &map.colours[size_t(index) * 3];
    return {rgb[0], rgb[1], rgb[2]};
}

void reload_palette(pc::Pc& pc, const image::ColourMap& map, const Playback& s) {
    int entries = map.colours ? map.entries : 0;
    // Inverting reads the table from its far end: with 16 entries, colour 0 takes entry 15. Grey
    // ignores the table's colours and uses the position, so entry 15 gives 60. The other branch
    // cuts 8-bit values to the DAC's 6 bits, 255 to 63.
    for (int i = 0; i < entries; ++i) {
        int k = s.inverted ? entries - 1 - i : i;
        if (s.grey) {
            set_dac_color(pc, int16_t(i), int16_t(4 * k), int16_t(4 * k), int16_t(4 * k));
        } else {
            auto rgb = colour_entry(map, k);
            set_dac_color(pc, int16_t(i), rgb[0] >> 2, rgb[1] >> 2, rgb[2] >> 2);
        }
    }
}

void end_stepping(Playback& s) {
    if (s.stepping) {
        s.stepping = false;
        s.reverse = s.saved_reverse;
    }
}

void step(Playback& s, bool reverse) {
    if (!s.paused)
        return;
    // Only the first step saves the play direction; a later one would save the direction of a step
    // instead.
    if (!s.stepping) {
        s.stepping = true;
        s.saved_reverse = s.reverse;
    }
    s.reverse = reverse;
    s.ticks = s.dwell;
}

void set_view(SequenceContext& c, Playback& s, uint16_t shift) {
    if (c.values.sequence_mode != kMode320x200)
        return;
    // Only the display start moves; frames are still written at address, and later page flips keep
    // the view. For Down, page B starts at 28000 + 2240 = 30240.
    s.pages[0].display_start = shift;
    s.pages[1].display_start = uint16_t(kPageB + shift);
    show_page(c.pc, s.pages[size_t(s.shown_page)]);
}

void handle_key(SequenceContext& c, Playback& s, uint16_t key) {
    key = kit::canonical_key(key); // the grey arrows are the keypad's
    // The low byte is the character; 0 there means a key told apart by the scan code in the high
    // byte.
    uint8_t ch = uint8_t(key);
    if (ch == 0) {
        switch (key >> 8) {
        case pc::key::kRight >> 8: step(s, false); break;
        case pc::key::kLeft >> 8: step(s, true); break;
        case pc::key::kUp >> 8: set_view(c, s, 0); break;
        case pc::key::kDown >> 8: set_view(c, s, kLowerViewShift); break;
        case pc::key::kF1 >> 8:
            playback_help(c);
            clear_video_planes(c.pc);
            // The mode set showed page A's memory; the next frame goes there, so the
            // cleared page B is shown meanwhile.
            show_page(c.pc, s.pages[1]);
            s.shown_page = 1;
            s.next_page = 0;
            s.reload = true;
            s.ticks = s.dwell;
            break;
        default: break;
        }
        return;
    }
    switch (ch) {
    case 0x1B:
    case 'Q':
    case 'q':
        s.paused = false;
        s.running = false;
        s.ticks = s.dwell;
        break;
    case ' ':
        s.paused = !s.paused;
        s.ticks = 0;
        end_stepping(s);
        break;
    case 'D':
    case 'd':
        if (s.paused) {
            s.paused = false;
            s.play_once = true;
        }
        // While stepping, reverse holds the last step's direction, so the turn starts from the
        // saved one: forward play stepped back with Left still turns to reverse.
        if (s.stepping) {
            s.stepping = false;
            s.reverse = !s.saved_reverse;
        } else {
            s.reverse = !s.reverse;
        }
        s.ticks = 0;
        break;
    case 'O':
    case 'o':
        s.paused = false;
        end_stepping(s);
        s.play_once = true;
        break;
    case 'R':
    case 'r':
        s.paused = false;
        end_stepping(s);
        s.play_once = false;
        break;
    case 'S':
    case 's':
        if (!s.paused) {
            // The new frame_dwell counts from the next frame on, since dwell was fixed when this
            // one appeared.
            s.speed = std::min(s.speed + 1, kSlowestSpeed);
            s.frame_dwell = kDwellTicks[size_t(s.speed)];
        }
        break;
    case 'F':
    case 'f':
        if (!s.paused) {
            s.speed = std::max(s.speed - 1, 0);
            s.frame_dwell = kDwellTicks[size_t(s.speed)];
        }
        break;
    case 'B':
    case 'b':
        s.grey = true;
        s.reload = true;
        break;
    case 'C':
    case 'c':
        s.grey = false;
        s.reload = true;
        break;
    case 'i':
        s.inverted = !s.inverted;
        s.reload = true;
        break;
    default: break;
    }
}

} // namespace

// The picture's DAC colours are not put back here; handle_key clears the planes and asks for the
// palette reload after the call.
void playback_help(SequenceContext& c) {
    pc::Pc& pc = c.pc;
    pc.out8(pc::vga::port::kGfxIndex, pc::vga::gfx::kMode);
    pc.out8(pc::vga::port::kGfxData, 0x00); // read mode 0, write mode 0
    set_mode(pc, 0x83);                     // text mode 3, video memory kept
    c.kit.mouse().reinitialise();
    c.kit.set_help_category(kPlaybackHelp);
    c.kit.show_help();
    c.kit.clear_screen(0x07);
    set_mode(pc, uint8_t(c.values.sequence_mode | kKeepMemory));
    reset_write_logic(pc);
    // Palette register n must point at DAC colour n, because reload_palette writes the DAC by
    // colour number and the mode set has put back the BIOS defaults.
    if (c.display.adapter == AdapterClass::VgaColour) {
        set_attribute_graphics_mode(pc);
        for (int16_t n = 0; n < 16; ++n)
            set_palette_register(pc, n, n);
    }
}

void play_sequence(SequenceContext& c, XmsCaller& xms, uint16_t frames, uint16_t handle,
                   const FrameTable& table, const image::ColourMap& first_colours) {
    pc::Pc& pc = c.pc;
    kit::Kit& kit = c.kit;
    const SequenceValues& v = c.values;

    // F1 belongs to handle_key during playback, so the kit's own help key stays off until the end.
    kit.set_help_key(0);
    kit.mouse().hide();
    kit::SavedScreen screen = kit.save_screen();
    set_mode(pc, uint8_t(v.sequence_mode));
    clear_video_planes(pc);
    set_attribute_graphics_mode(pc);
    for (int i = 0; i < v.colours; ++i) {
        set_palette_register(pc, int16_t(i), int16_t(i));
        auto rgb = colour_entry(first_colours, i);
        set_dac_color(pc, int16_t(i), rgb[0] >> 2, rgb[1] >> 2, rgb[2] >> 2);
    }
    reset_write_logic(pc);

    const uint32_t plane = plane_size(v.width, v.height);
    const uint32_t limit =
        v.sequence_mode == kMode320x200 ? kMovedPlaneBytes0D : kMovedPlaneBytes10;
    // Caps the copy so page A stops where page B begins: at 640 x 480 a plane has 38400 bytes, of
    // which 28000 are moved. The source offset still steps by the whole plane.
    const uint32_t moved = std::min(plane, limit);
    Playback s;
    s.frames = std::max<uint16_t>(frames, 1);
    // The first frame goes into page A while the cleared page B is shown.
    show_page(pc, s.pages[1]);
    s.shown_page = 1;

    while (s.running) {
        const int page_index = s.next_page;
        const Page& page = s.pages[size_t(page_index)];
        s.next_page = 1 - page_index;
        if (!s.reverse)
            s.current = s.current + 1 >= s.frames ? 0 : s.current + 1;
        else
            s.current = s.current - 1 < 0 ? s.frames - 1 : s.current - 1;

        uint32_t offset = table.offset(uint16_t(s.current));
        // All four moves go to the same address; the map mask, 1, 2, 4 and 8 in turn, picks the
        // plane each one reaches. Target handle 0 means a real-mode address.
        for (int p = 0; p < 4; ++p) {
            pc.out8(pc::vga::port::kSeqIndex, pc::vga::seq::kMapMask);
            pc.out8(pc::vga::port::kSeqData, static_cast<uint8_t>(1u << p));
            xms.move(moved, handle, offset + uint32_t(p) * plane, 0,
                     real_mode_address(kVideoSegment, page.address));
        }
        // Flipped only after all four planes are in, so a half-written frame is not seen.
        show_page(pc, page);
        s.shown_page = page_index;

        if (s.play_once &&
            ((!s.reverse && s.current == s.frames - 2) || (s.reverse && s.current == 0)))
            s.paused = true;
        const bool last = s.current == s.frames - 1;
        s.dwell = last ? kDwellTicks[kLastFrameSpeed] : s.frame_dwell;
        for (s.ticks = 0; s.ticks < s.dwell;) {
            ++s.ticks;
            pc.delay_ms(tick_ms(s.speed, last));
            // Must come before the key is handled: it holds a paused frame by restarting the
            // count, and a step, Esc or F1 can then still set ticks to dwell and leave the loop.
            if (s.paused)
                s.ticks = 0;
            if (kit.key_ready())
                handle_key(c, s, kit.get_key());
            if (s.reload) {
                s.reload = false;
                reload_palette(pc, first_colours, s);
            }
        }
    }

    clear_video_planes(pc);
    // Text mode comes before the saved screen, as the mode set would wipe what had been restored.
    set_mode(pc, 0x03);
    if (screen)
        kit.restore_screen(screen);
    kit.mouse().reinitialise();
    kit.mouse().show();
    kit.hide_cursor();
    kit.set_help_key(pc::key::kF1);
}

} // namespace viewer
