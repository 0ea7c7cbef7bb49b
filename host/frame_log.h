#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace host {

// A line for each key a showing front-end takes and each frame it shows, stamped with
// microseconds of the host's monotonic clock (CLOCK_MONOTONIC, so another process can
// set its own moments beside them), to measure how soon a key shows:
//   <us> key <code, 4 hex digits>
//   <us> frame <text|graphics> <bytes sent, 0 when not counted> <new|same>
// where `same` is the picture drawn again (finer, or after the screen was disturbed).
class FrameLog {
public:
    // None, with the reason in `error`, when the file cannot be written.
    static std::unique_ptr<FrameLog> open(const std::filesystem::path& path, std::string& error);

    void key(uint16_t code);
    void frame(bool text, uint64_t bytes, bool changed);

private:
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    explicit FrameLog(std::FILE* file) : file_(file) {}

    std::unique_ptr<std::FILE, Closer> file_;
};

} // namespace host
