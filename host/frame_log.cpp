#include "host/frame_log.h"

#include <cerrno>
#include <cinttypes>
#include <cstring>

namespace host {

std::unique_ptr<FrameLog> FrameLog::open(const std::filesystem::path& path, std::string& error) {
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (!file) {
        error = "cannot write the frame log " + path.string() + ": " + std::strerror(errno);
        return nullptr;
    }
    // A line at a time, so a session that is killed still leaves what it measured.
    std::setvbuf(file, nullptr, _IOLBF, 0);
    return std::unique_ptr<FrameLog>(new FrameLog(file));
}

void FrameLog::key(uint64_t us, uint16_t code) {
    std::fprintf(file_.get(), "%" PRIu64 " key %04X\n", us, unsigned(code));
}

void FrameLog::frame(uint64_t us, bool text, uint64_t bytes) {
    std::fprintf(file_.get(), "%" PRIu64 " frame %s %" PRIu64 "\n", us, text ? "text" : "graphics",
                 bytes);
}

} // namespace host
