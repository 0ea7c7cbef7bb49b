/*
 * Gives the display tests one object that builds the emulated PC and a matching display state,
 * plus a helper that reads a rendered pixel. Tests hand pc() and state to the viewer calls, then
 * check the registers or a rendered frame.
 */
#pragma once

#include "pc/address.h"
#include "pc/pc.h"
#include "pc/vga/vga.h"
#include "viewer/display/video.h"

#include <memory>

namespace display_test {

// A PC on machine time and the program's display state, with the adapter class the kit
// would report for that PC.
struct Fixture {
    explicit Fixture(pc::Adapter adapter = pc::Adapter::VgaColour) {
        pc::PcConfig config;
        config.adapter = adapter;
        config.time = pc::TimeMode::Machine;
        machine = std::make_unique<pc::Pc>(config);
        // An adapter outside the three tested here gives None.
        state.adapter = adapter == pc::Adapter::VgaColour   ? viewer::AdapterClass::VgaColour
                        : adapter == pc::Adapter::EgaColour ? viewer::AdapterClass::EgaColour
                        : adapter == pc::Adapter::VgaMono   ? viewer::AdapterClass::VgaMono
                                                            : viewer::AdapterClass::None;
    }
    pc::Pc& pc() { return *machine; }
    pc::Vga& vga() { return machine->vga(); }
    // CRTC 0Ch holds the high byte and 0Dh the low one: 00h and BDh give 189.
    uint16_t start_address() { return uint16_t(vga().crtc(0x0C) << 8 | vga().crtc(0x0D)); }
    uint8_t pel_panning() { return vga().registers().attr.pel_panning; }

    std::unique_ptr<pc::Pc> machine;
    viewer::DisplayState state;
};

// Each pixel takes four bytes and the fourth is dropped. Nothing checks x and y, so they must lie
// inside the frame.
inline pc::Rgb pixel(const pc::PixelFrame& f, int x, int y) {
    const uint8_t* p = &f.rgba[(size_t(y) * f.width + x) * 4];
    return {p[0], p[1], p[2]};
}

} // namespace display_test
