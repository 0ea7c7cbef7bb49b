/*
 * Runs a kit on an emulated PC whose keyboard is fed from a queue, and reads the screen back for
 * the tests. When the program waits for a key, the PC calls the feeder's idle(), which pushes the
 * next queued code. The screen readers go through frame(), which takes a new snapshot on each
 * call.
 */
#include "tests/kit/kit_fixture.h"

#include "pc/keycodes.h"
#include "pc/vga/vga.h"

#include <cstdio>

namespace kit::test {

void KeyFeeder::idle(pc::Pc& pc, pc::Idle why, uint64_t) {
    if (why != pc::Idle::KeyWait)
        return;
    ++key_waits;
    // The hook runs before the queue is checked, so it may still queue the key that this wait
    // takes.
    if (on_key_wait)
        on_key_wait();
    // Running out of keys ends the session by an exception, which unwinds out of the kit call that
    // was waiting.
    if (keys.empty())
        throw pc::SessionEnd{3};
    pc.keyboard().push(keys.front());
    keys.pop_front();
}

int KeyFeeder::beeps() const {
    int count = 0;
    for (uint32_t hz : tones_hz)
        if (hz != 0)
            ++count;
    return count;
}

pc::PcConfig KitTest::machine_config() {
    pc::PcConfig config;
    config.time = pc::TimeMode::Machine;
    return config;
}

KitTest::KitTest(pc::PcConfig config) {
    pc_ = std::make_unique<pc::Pc>(config);
    pc_->attach_console(&feeder_);
    // The kit is built on the PC, so kit_ is declared after pc_ and is destroyed before it.
    kit_ = std::make_unique<Kit>(*pc_);
}

pc::TextFrame KitTest::frame() {
    pc::TextFrame f;
    pc_->vga().text_frame(f);
    return f;
}

std::string KitTest::text(int row, int from, int count) {
    auto f = frame();
    std::string s;
    // Columns past 79 are cut off, so the result can be shorter than count.
    for (int c = from; c < from + count && c < 80; ++c)
        s.push_back(char(f.at(row, c).ch));
    return s;
}

uint8_t KitTest::attr(int row, int column) {
    return frame().at(row, column).attr;
}

uint8_t KitTest::ch(int row, int column) {
    return frame().at(row, column).ch;
}

void KitTest::paint_pattern() {
    // Row 1, column 2 gets '!' + 9, which is '*', in attribute 4. The attribute runs from 1 to 15
    // and is never 0.
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c)
            kit_->screen().put(r, c, uint8_t('!' + (r * 7 + c) % 90), uint8_t(1 + (r + c) % 15));
}

void KitTest::type(std::initializer_list<uint16_t> codes) {
    for (uint16_t code : codes)
        feeder_.keys.push_back(code);
}

void KitTest::type_text(std::string_view characters) {
    for (char c : characters)
        feeder_.keys.push_back(pc::key_for_char(uint8_t(c)));
}

std::string dump(const pc::TextFrame& frame) {
    std::string out;
    char hex[4];
    for (int r = 0; r < 25; ++r) {
        for (int c = 0; c < 80; ++c) {
            uint8_t ch = frame.at(r, c).ch;
            out.push_back(ch >= 0x20 && ch < 0x7F ? char(ch) : '.');
        }
        out.push_back(' ');
        for (int c = 0; c < 80; ++c) {
            std::snprintf(hex, sizeof hex, "%02X", frame.at(r, c).attr);
            out += hex;
        }
        out.push_back('\n');
    }
    return out;
}

} // namespace kit::test
