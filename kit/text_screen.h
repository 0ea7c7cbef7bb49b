#pragma once

#include <cstdint>

namespace pc {
class Pc;
}

namespace kit {

// The PC's 80 x 25 colour text page at B800:0000, cell by cell. Everything the kit draws
// goes through here, so it lands in the card's memory as a program's writes would.
class TextScreen {
public:
    static constexpr int kRows = 25;
    static constexpr int kColumns = 80;
    static constexpr uint32_t kBase = 0xB8000;

    explicit TextScreen(pc::Pc& pc) : pc_(pc) {}

    static bool inside(int row, int column) {
        return row >= 0 && row < kRows && column >= 0 && column < kColumns;
    }
    // A cell as the card holds it: attribute in the high byte, character in the low.
    // Cells off the screen read as 0 and are never written.
    uint16_t cell(int row, int column) const;
    void put(int row, int column, uint16_t cell);
    void put(int row, int column, uint8_t ch, uint8_t attr) {
        put(row, column, uint16_t(attr << 8 | ch));
    }
    void put_attr(int row, int column, uint8_t attr);
    // Fills rows [top, bottom] and columns [left, right], clipped to the screen.
    void fill(int top, int left, int bottom, int right, uint8_t ch, uint8_t attr);
    // Moves the rectangle's rows up by one and blanks its last row.
    void scroll_up(int top, int left, int bottom, int right, uint8_t attr);

private:
    pc::Pc& pc_;
};

} // namespace kit
