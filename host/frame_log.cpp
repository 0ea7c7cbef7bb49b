/*
 * Writes timed key and frame lines to a file. FrameLog::open sets up line buffering before a log
 * exists, and key and frame then each print one whole line through the same stream.
 */
#include "host/frame_log.h"

#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstring>

namespace host {

namespace {

// steady_clock does not jump when the wall clock is set, so differences between lines hold.
uint64_t monotonic_us() {
    return uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
}

} // namespace

std::unique_ptr<FrameLog> FrameLog::open(const std::filesystem::path& path, std::string& error) {
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (!file) {
        error = "cannot write the frame log " + path.string() + ": " + std::strerror(errno);
        return nullptr;
    }
    // A line at a time, so a session that is killed still leaves what it measured.
    std::setvbuf(file, nullptr, _IOLBF, 0);
    // The constructor is private, which rules out std::make_unique.
    return std::unique_ptr<FrameLog>(new FrameLog(file));
}

void FrameLog::key(uint16_t code) {
    std::fprintf(file_.get(), "%" PRIu64 " key %04X\n", monotonic_us(), unsigned(code));
}

void FrameLog::frame(bool text, uint64_t bytes, bool changed) {
    std::fprintf(file_.get(), "%" PRIu64 " frame %s %" PRIu64 " %s\n", monotonic_us(),
                 text ? "text" : "graphics", bytes, changed ? "new" : "same");
}

} // namespace host
