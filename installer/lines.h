#pragma once

// Reading a script as a DOS text stream, one line at a time.

#include <cstddef>
#include <functional>
#include <string>

namespace installer {

// The most characters one read takes: a 256-byte line buffer read as fgets does, with room
// for the terminating NUL and one to spare.
inline constexpr std::size_t kMaxLineChars = 254;

// Lines of a text stream: CR LF reads as LF (a lone CR stays), Ctrl+Z ends the stream.
class LineReader {
public:
    // `next_byte` gives the stream's bytes, then -1.
    explicit LineReader(std::function<int()> next_byte) : next_byte_(std::move(next_byte)) {}

    // At most kMaxLineChars characters, stopping after a newline (kept in `line`). A longer
    // line is split; its rest comes with the next read. False at the end of the stream
    // when nothing was read.
    bool read_line(std::string& line);

private:
    int get();

    std::function<int()> next_byte_;
    int pending_ = -1; // a byte read after a lone CR
    bool ended_ = false;
};

} // namespace installer
