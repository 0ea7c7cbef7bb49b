#pragma once

#include "kit/kit.h"
#include "pc/console.h"
#include "pc/display.h"
#include "pc/pc.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kit::test {

// A console that types the queued keys one at a time when the program waits for one,
// records the speaker, and ends the session when it runs out of keys.
class KeyFeeder : public pc::Console {
public:
    std::deque<uint16_t> keys;
    std::vector<uint32_t> tones_hz;
    // Called on every wait for a key, before the next key is typed.
    std::function<void()> on_key_wait;
    int key_waits = 0;

    void idle(pc::Pc& pc, pc::Idle why, uint64_t) override;
    // Called on every tone that sounds (not when the speaker falls silent).
    std::function<void()> on_tone;

    void speaker(pc::Pc&, uint32_t hz) override {
        tones_hz.push_back(hz);
        if (hz != 0 && on_tone)
            on_tone();
    }
    int beeps() const;
};

// A fresh PC (colour VGA, machine time) with a kit on it and a key feeder attached.
class KitTest : public ::testing::Test {
protected:
    explicit KitTest(pc::PcConfig config = machine_config());
    static pc::PcConfig machine_config();

    // The screen as the card shows it.
    pc::TextFrame frame();
    // The characters of a row (code page 437 bytes), columns [from, from + count).
    std::string text(int row, int from = 0, int count = 80);
    uint8_t attr(int row, int column);
    uint8_t ch(int row, int column);
    // Fills the screen with a pattern that differs in every cell, characters and colours.
    void paint_pattern();
    void type(std::initializer_list<uint16_t> codes);
    void type_text(std::string_view characters);

    std::unique_ptr<pc::Pc> pc_;
    KeyFeeder feeder_;
    std::unique_ptr<Kit> kit_;
};

std::string dump(const pc::TextFrame& frame);

} // namespace kit::test
