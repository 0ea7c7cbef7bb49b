#include "host/displays.h"

#include <fcntl.h>
#include <unistd.h>

namespace host {

namespace {

bool have_terminal() {
    int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

} // namespace

DisplayKind resolve_auto_display(bool have_script) {
    if (have_terminal())
        return DisplayKind::Terminal;
    return have_script ? DisplayKind::None : DisplayKind::Terminal;
}

std::unique_ptr<pc::Console> open_display(DisplayKind display, const LaunchOptions&,
                                          std::function<void(pc::Pc&)>, std::string& error) {
    if (display == DisplayKind::None)
        return nullptr;
    error = "this display is not available yet";
    return nullptr;
}

} // namespace host
