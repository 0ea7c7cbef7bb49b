#pragma once

#include <string_view>

namespace kit {

class Kit;

// Waits for a key that is one of `accepted`, each compared in upper case (national letters
// too), echoes the character of the set it matched at the active window's cursor and
// returns it. Enter gives `default_char` (echoed); Esc gives 0 without echo; other keys
// are ignored. The cursor is shown where the echo goes while the prompt waits.
char ask_char(Kit& kit, std::string_view accepted, char default_char);

// How many cells `text` reaches across when printed from one place: control characters
// and Esc sequences take none, a backspace steps back over one.
int printed_width(std::string_view text);

// Prints `text` with print()'s control sequences, centred on the active window's cursor
// row; the window's cursor is left where the text leaves it. So "Sure? \x1B" "A\x3E" "Y\b"
// shows a yellow Y with the cursor on it, ready for ask_char.
void print_centred_controls(Kit& kit, std::string_view text);

} // namespace kit
