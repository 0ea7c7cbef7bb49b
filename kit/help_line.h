#pragma once

// One help text line laid out for the help window: what window print is given, and where
// its cross-references land.

#include <string>
#include <string_view>
#include <vector>

#include <cstdint>

namespace kit {

// A selectable cross-reference on a help page.
struct HelpReference {
    int row = 0;
    int column = 0;    // interior column of its first character
    std::string shown; // the characters on the screen (length = cells it covers)
    std::string name;  // the category name it leads to
};

struct HelpLineLook {
    uint8_t text_attr = 0x3F;
    uint8_t reference_attr = 0x70;
    int columns = 78;         // characters past this column are cut
    int references_left = 32; // further cross-references show as plain text
};

struct HelpLine {
    // Text for window print, Esc 'A' sequences included; it never passes the last column.
    std::string print;
    std::vector<HelpReference> references; // rows are 0; the caller sets them
    int width = 0;                         // the columns the whole line would take, uncut
    bool unclosed = false;  // a caret opened a cross-reference that the line never closed
    int cut_references = 0; // cross-references shown as text, past references_left
};

// Lays out one line (its LF already taken off). Control characters and Esc sequences act
// as window print has them: the line's columns are the ones print would reach.
HelpLine lay_out_help_line(std::string_view line, const HelpLineLook& look);

} // namespace kit
