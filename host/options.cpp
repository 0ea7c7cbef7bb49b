/*
 * Reads the command line into LaunchOptions and writes the --help text. parse_options goes through
 * the arguments once: matches recognises an option in either spelling, take_value fetches its
 * value and moves the index past a separate one, and the value is checked before it is stored. The
 * first mistake ends the parse with a message in the result's error, so the options count only
 * when that is empty. Nothing here touches files or the display; paths are stored as given.
 */
#include "host/options.h"
#include "io/text.h"

#include <cctype>
#include <charconv>

namespace host {

namespace {

// Splits "--name=value" and "--name value" alike. Returns false when a value is missing.
bool take_value(const std::vector<std::string>& args, size_t& i, const std::string& name,
                std::string& value) {
    // Called once matches has accepted the option, so an argument with no '=' after the name is
    // the name itself.
    const std::string& arg = args[i];
    if (arg.size() > name.size() && arg.compare(0, name.size(), name) == 0 &&
        arg[name.size()] == '=') {
        // "--cwd=" gives an empty value and still succeeds.
        value = arg.substr(name.size() + 1);
        return true;
    }
    if (i + 1 >= args.size())
        return false;
    // The next argument is taken whatever it looks like, so "--cwd --help" makes "--help" the
    // directory. Advancing i keeps the loop from reading it again as an option.
    value = args[++i];
    return true;
}

// The character after the name must be '=', so "--cwd-file=x" does not match "--cwd" and the order
// of the branches in parse_options does not matter.
bool matches(const std::string& arg, const std::string& name) {
    return arg == name || (arg.size() > name.size() && arg.compare(0, name.size(), name) == 0 &&
                           arg[name.size()] == '=');
}

} // namespace

ParseResult parse_options(const std::vector<std::string>& args) {
    ParseResult r;
    LaunchOptions& o = r.options;
    // A repeated option overwrites its earlier value; --drive adds to it instead, and a second DIR
    // or FILE is an error.
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        std::string v;
        // Sets the error itself when the value is missing, so the branches that call it just
        // return r.
        auto need = [&](const std::string& name) {
            if (!take_value(args, i, name, v)) {
                r.error = name + " needs a value";
                return false;
            }
            return true;
        };
        if (arg == "--help" || arg == "-h") {
            // The loop goes on, so a mistake later in the line is still reported.
            o.help = true;
        } else if (arg == "--version") {
            o.version = true;
        } else if (matches(arg, "--display")) {
            if (!need("--display"))
                return r;
            if (v == "auto")
                o.display = DisplayKind::Auto;
            else if (v == "terminal")
                o.display = DisplayKind::Terminal;
            else if (v == "window")
                o.display = DisplayKind::Window;
            else if (v == "none")
                o.display = DisplayKind::None;
            else {
                r.error = "unknown display '" + v + "' (auto, terminal, window or none)";
                return r;
            }
        } else if (matches(arg, "--drive")) {
            if (!need("--drive"))
                return r;
            // At least three characters are needed: X, '=' and one of the directory, so "C=" is
            // refused. The cast keeps a byte above 127 from reaching isalpha as a negative number,
            // which is undefined.
            if (v.size() < 3 || v[1] != '=' || !std::isalpha(uint8_t(v[0]))) {
                r.error = "--drive takes X=DIR or X=DIR:ro, not '" + v + "'";
                return r;
            }
            const char letter = io::ascii_upper(v[0]);
            std::string dir = v.substr(2);
            // "d=/srv:ro" gives letter D and "/srv:ro", cut to "/srv". A directory of just ":ro"
            // is left alone, as cutting it would leave an empty name.
            if (dir.size() > 3 && dir.ends_with(":ro")) {
                dir.resize(dir.size() - 3);
                o.read_only_drives.insert(letter);
            }
            // Directories are kept in the order given; "a=" and "A=" share one list because the
            // letter is upper-cased.
            o.drives[letter].push_back(dir);
        } else if (matches(arg, "--cwd")) {
            if (!need("--cwd"))
                return r;
            o.cwd = v;
        } else if (matches(arg, "--path")) {
            if (!need("--path"))
                return r;
            o.path = v;
        } else if (matches(arg, "--adapter")) {
            if (!need("--adapter"))
                return r;
            auto adapter = pc::parse_adapter(v);
            if (!adapter) {
                r.error = "unknown adapter '" + v +
                          "' (vga, ega, vga-mono, ega-mono, mcga, cga, mda, hercules, none)";
                return r;
            }
            o.adapter = *adapter;
        } else if (matches(arg, "--xms")) {
            if (!need("--xms"))
                return r;
            if (v == "none") {
                // "none" clears the capacity, which is not the same as "--xms 0", where a 0 is
                // stored.
                o.xms_kb.reset();
            } else {
                uint32_t kb = 0;
                // from_chars stops at the first character it cannot use, so `end` is compared too:
                // "64K" stops at K and is refused. An empty value, a sign or a number past 32 bits
                // sets ec.
                auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), kb);
                if (ec != std::errc() || end != v.data() + v.size()) {
                    r.error = "--xms takes a size in KB or 'none', not '" + v + "'";
                    return r;
                }
                o.xms_kb = kb;
            }
        } else if (matches(arg, "--mouse")) {
            if (!need("--mouse"))
                return r;
            if (v != "none" && v != "on") {
                r.error = "--mouse takes 'on' or 'none', not '" + v + "'";
                return r;
            }
            o.mouse = v == "on";
        } else if (matches(arg, "--gfx")) {
            if (!need("--gfx"))
                return r;
            if (v == "auto")
                o.gfx = GfxKind::Auto;
            else if (v == "kitty")
                o.gfx = GfxKind::Kitty;
            else if (v == "sixel")
                o.gfx = GfxKind::Sixel;
            else if (v == "blocks")
                o.gfx = GfxKind::Blocks;
            else {
                r.error = "unknown graphics output '" + v + "' (auto, kitty, sixel or blocks)";
                return r;
            }
        } else if (matches(arg, "--scale")) {
            if (!need("--scale"))
                return r;
            if (v == "nearest")
                o.scale = WindowScale::Nearest;
            else if (v == "sharp")
                o.scale = WindowScale::Sharp;
            else {
                r.error = "unknown window scaling '" + v + "' (nearest or sharp)";
                return r;
            }
        } else if (matches(arg, "--cwd-file")) {
            if (!need("--cwd-file"))
                return r;
            o.cwd_file = v;
        } else if (matches(arg, "--frame-log")) {
            if (!need("--frame-log"))
                return r;
            o.frame_log = v;
        } else if (matches(arg, "--script")) {
            if (!need("--script"))
                return r;
            o.script = v;
        } else if (!arg.empty() && arg[0] != '-' && !o.open) {
            // Only the first plain word lands here; launch checks later that it exists.
            o.open = arg;
        } else {
            // Reached by an unknown option or a second plain word; a lone "-" counts as an option.
            r.error = arg[0] == '-' ? "unknown option '" + arg + "'"
                                    : "one directory or picture at most, not also '" + arg + "'";
            return r;
        }
    }
    return r;
}

std::string usage_text(const std::string& program, const std::string& about) {
    // `about` follows the first line directly and brings its own line ends, so a program can add a
    // second usage line there. The newline opening the raw string then leaves a blank line before
    // the options.
    return "Usage: " + program + " [OPTION]...\n" + about + R"(
Options (the PC's; the program itself takes no arguments):
  --display=auto|terminal|window|none  where to show the PC (auto: a window when a
                             display is available, else the terminal)
  --drive X=DIR              map drive X: to the host directory DIR (repeatable; a drive
                             given several directories is a floppy drive with several
                             disks, F12 or the script line 'disk X' puts in the next)
  --drive X=DIR:ro           the same, read-only: writes are refused as on a
                             write-protected disk
  --cwd 'X:\DIR'             current drive and directory at start
  --path 'X:\A;Y:\B'         the DOS PATH
  --adapter ADAPTER          vga (default), ega, vga-mono, ega-mono, mcga, cga, mda,
                             hercules or none
  --xms KB|none              XMS capacity (default 65535)
  --mouse on|none            whether the PC has a mouse (default on)
  --gfx=auto|kitty|sixel|blocks  how the terminal shows graphics modes (auto: ask the
                             terminal; a kind it does not answer for falls back to blocks)
  --scale=nearest|sharp      how the window scales: nearest pixels (default), or sharp
                             (whole-pixel prescale, then one smooth step)
  --cwd-file FILE            at exit, write the host path of the final current directory
  --script FILE              drive the session from a script
  --frame-log FILE           write a line to FILE for each key the terminal or window
                             takes and each frame it shows (microseconds of CLOCK_MONOTONIC)
  --help                     show this help and exit
  --version                  show the version and exit

Host keys (the program never sees them):
  F12                        put the next disk into the floppy drive
  Shift+F12                  take the disk out of the floppy drive (the program then
                             meets "drive not ready" and asks Abort, Retry, Ignore, Fail)
  F11                        save the screen as a PNG in $XDG_PICTURES_DIR, else in the
                             current directory, under a new name
  Ctrl+] (terminal), Ctrl+F9 (window)  end the session at once (status 0); Ctrl+C is a
                             key for the program, as in DOS
  Alt+Enter (window)         full screen and back

Without --drive C=..., drive C: is the PC's own drive, kept in
$XDG_DATA_HOME/vorlinde/drive_c (~/.local/share/vorlinde/drive_c); with neither
XDG_DATA_HOME nor HOME set, --drive C= must be given.
Exit status: the program's own; 2 for a launcher error; 3 when a script ran out while
the program waited for a key.
)";
}

} // namespace host
