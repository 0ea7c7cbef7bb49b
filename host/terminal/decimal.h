#pragma once

#include <string>

namespace host::terminal {

// Appends `n` (0 or more) in decimal: escape sequences are mostly numbers, so this is
// the renderers' inner loop.
inline void append_decimal(std::string& out, int n) {
    char buf[12];
    int len = 0;
    unsigned v = n < 0 ? 0u : unsigned(n);
    do {
        buf[len++] = char('0' + v % 10);
        v /= 10;
    } while (v);
    while (len)
        out += buf[--len];
}

} // namespace host::terminal
