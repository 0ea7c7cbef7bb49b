/*
 * Picks where the PC is shown and opens the console for it. The two steps run in order:
 * resolve_auto_display turns Auto into a concrete kind, and open_display then builds the console,
 * since an Auto that reaches it gives a null one. A frame log is opened first and handed over
 * last.
 */
#include "host/displays.h"

#include "host/terminal/terminal_console.h"
#include "host/window/window_console.h"

#include <fcntl.h>
#include <unistd.h>

namespace host {

namespace {

// Opening /dev/tty finds the controlling terminal even when standard input and output are
// redirected.
bool have_terminal() {
    int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

} // namespace

DisplayKind resolve_auto_display(bool have_script) {
    if (window_display_available())
        return DisplayKind::Window;
    if (have_terminal())
        return DisplayKind::Terminal;
    // Nothing to show on: a script can still drive the PC.
    return have_script ? DisplayKind::None : DisplayKind::Terminal;
}

pc::Result<std::unique_ptr<pc::Console>, std::string>
open_display(DisplayKind display, const LaunchOptions& options, HostActions actions) {
    std::string error;
    std::unique_ptr<FrameLog> log;
    // An unwritable log fails here, before a window or terminal is opened. With None no frame is
    // shown, so no log is made.
    if (options.frame_log && display != DisplayKind::None && display != DisplayKind::Auto) {
        log = FrameLog::open(*options.frame_log, error);
        if (!log)
            return error;
    }
    std::unique_ptr<PacedConsole> console;
    switch (display) {
    case DisplayKind::Terminal: {
        TerminalOptions terminal;
        terminal.gfx = options.gfx;
        terminal.actions = std::move(actions);
        console = open_terminal_console(terminal, error);
        break;
    }
    case DisplayKind::Window: {
        WindowOptions window;
        window.actions = std::move(actions);
        window.scale = options.scale;
        console = open_window_console(window, error);
        break;
    }
    case DisplayKind::None:
    case DisplayKind::Auto: return std::unique_ptr<pc::Console>{};
    }
    if (!console)
        return error;
    if (log)
        console->set_frame_log(std::move(log));
    return std::unique_ptr<pc::Console>(std::move(console));
}

} // namespace host
