/*
 * Saves the PC's screen as a PNG under a name of its own. save_screenshot() first claims an empty
 * file, then renders the screen and writes over that file, and removes it again if the writing
 * fails.
 */
#include "host/screenshot.h"

#include "host/snapshot/png.h"
#include "pc/pc.h"
#include "pc/vga/vga.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace host {

namespace {

constexpr int kMaxTries = 1000;

} // namespace

std::filesystem::path screenshot_directory() {
    std::error_code ec;
    if (const char* pictures = std::getenv("XDG_PICTURES_DIR");
        pictures && *pictures && std::filesystem::is_directory(pictures, ec))
        return pictures;
    // The error_code form does not throw; on failure the path is empty.
    return std::filesystem::current_path(ec);
}

std::filesystem::path claim_screenshot_name(const std::filesystem::path& dir,
                                            const std::string& prefix, std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    // The first try has no number, the second adds "-2", and so on up to "-1000".
    for (int n = 1; n <= kMaxTries; ++n) {
        std::string name = prefix + "-" + stamp;
        if (n > 1)
            name += "-" + std::to_string(n);
        std::filesystem::path file = dir / (name + ".png");
        // Made here and now, so two sessions never write the same file.
        int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ::close(fd);
            // The empty file stays behind as the claim, and the caller has to fill or remove it.
            return file;
        }
        // Just a taken name is worth another try; a missing directory or refused permission would
        // fail for the next number too.
        if (errno != EEXIST)
            return {};
    }
    return {};
}

std::string save_screenshot(pc::Pc& pc, const std::string& prefix) {
    std::filesystem::path file =
        claim_screenshot_name(screenshot_directory(), prefix, std::time(nullptr));
    if (file.empty())
        return "Screenshot failed: cannot make a file in " + screenshot_directory().string();
    pc::PixelFrame frame;
    pc.vga().render(frame);
    std::string error;
    if (!write_png(frame, file.string(), error)) {
        // A separate code for the removal, so `error` still tells why the writing failed.
        std::error_code ec;
        std::filesystem::remove(file, ec);
        return "Screenshot failed: " + error;
    }
    return "Screenshot " + file.string();
}

} // namespace host
