/*
 * Turns a byte source into lines: read_line collects what get delivers, and once get has met the
 * end every later call sees the end too.
 */
#include "installer/lines.h"

namespace installer {

namespace {

constexpr int kCtrlZ = 0x1A;

} // namespace

int LineReader::get() {
    if (ended_)
        return -1;
    int c;
    if (pending_ >= 0) {
        c = pending_;
        pending_ = -1;
    } else {
        c = next_byte_();
    }
    if (c < 0 || c == kCtrlZ) {
        ended_ = true;
        return -1;
    }
    // CR CR LF gives CR, then LF: the second CR waits in pending_ and is tested against LF in its
    // turn.
    if (c == '\r') {
        int after = next_byte_();
        if (after == '\n')
            return '\n';
        pending_ = after; // -1 or Ctrl+Z end the stream on the next get()
        if (after < 0) {
            pending_ = -1;
            ended_ = true;
        }
    }
    return c;
}

bool LineReader::read_line(std::string& line) {
    line.clear();
    while (line.size() < kMaxLineChars) {
        int c = get();
        if (c < 0)
            break;
        line += char(c);
        if (c == '\n')
            break;
    }
    return !line.empty();
}

} // namespace installer
