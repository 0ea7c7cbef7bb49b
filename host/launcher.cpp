/*
 * Turns a command line into a run of one program on a virtual PC and an exit status. Control goes
 * through launch: options and script are read first, then the display kind, the DOS drives and an
 * optional picture mount are settled, and only then is the PC built. run_session wraps the display
 * in the script and start-key consoles, attaches them for the length of the program and hands back
 * a SessionOutcome. Warnings, the program's output and the final directory are written after that,
 * when the display is gone.
 */
#include "host/launcher.h"

#include "host/displays.h"
#include "host/drives.h"
#include "host/null_console.h"
#include "host/options.h"
#include "host/pacer.h"
#include "host/picture_mount.h"
#include "host/screenshot.h"
#include "host/script_console.h"
#include "host/snapshot/png.h"
#include "host/start_keys.h"
#include "io/text.h"
#include "pc/dos/dos.h"
#include "pc/pc.h"
#include "pc/vga/vga.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

namespace host {

namespace fs = std::filesystem;

namespace {

constexpr int kLauncherError = 2;

// An empty file succeeds with empty text: inserting nothing marks the string stream as failed, not
// `in`, and only `in` is tested.
bool read_file(const std::filesystem::path& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream s;
    s << in.rdbuf();
    text = s.str();
    return !in.bad();
}

void change_disk(pc::Pc& pc, char drive) {
    pc.dos().next_disk(drive);
}

bool take_shot(pc::Pc& pc, const std::string& file, std::string& error) {
    pc::PixelFrame frame;
    pc.vga().render(frame);
    return write_png(frame, file, error);
}

// A launcher error on standard error. What it quotes came from outside (options, script
// lines, file names), so control bytes are shown escaped, never sent to the terminal.
void complain(const Program& program, const std::string& message) {
    std::cerr << program.name << ": " << printable(message) << "\n";
}

// Where the start file was looked for ("/dir (drive A:)") when it is not there; empty
// when it is, or the start directory is not on a mapped drive's first disk.
std::string missing_start_file(const pc::dos::DosConfig& dos, const std::string& file) {
    const std::string& start = dos.start_directory;
    if (start.size() < 2 || start[1] != ':')
        return {};
    char letter = io::ascii_upper(start[0]);
    for (const pc::dos::DriveMapping& drive : dos.drives) {
        if (io::ascii_upper(drive.letter) != letter || drive.disks.empty())
            continue;
        std::filesystem::path dir = drive.disks.front();
        // Example: "A:\SUB" leaves "\SUB", which becomes "/SUB" and then "SUB". The leading slash
        // has to go because appending an absolute path with /= would replace the disk's directory.
        std::string rest = start.substr(2);
        for (char& c : rest)
            if (c == '\\')
                c = '/';
        while (!rest.empty() && rest.front() == '/')
            rest.erase(rest.begin());
        if (!rest.empty())
            dir /= rest;
        // With `ec` a directory that cannot be read gives an empty loop rather than an exception,
        // so the file counts as missing.
        std::error_code ec;
        // DOS names match in any case.
        for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
            std::string name = entry.path().filename().string();
            if (io::ascii_equal_ignoring_case(name, file))
                return {};
        }
        return dir.string() + " (drive " + std::string(1, letter) + ":)";
    }
    return {};
}

// Reads and checks the script, if there is one. False (with a message) when it is unusable.
bool load_script(const Program& program, const LaunchOptions& options,
                 std::optional<ParsedScript>& script) {
    if (!options.script)
        return true;
    std::string text;
    if (!read_file(*options.script, text)) {
        complain(program, "cannot read script " + options.script->string());
        return false;
    }
    script = parse_script(text);
    if (!script->error.empty()) {
        complain(program, options.script->string() + ": " + script->error);
        return false;
    }
    return true;
}

// As Wine does with its drive_c: a program started from a host directory that a drive
// shows starts in that DOS directory.
void start_where_the_host_is(pc::Pc& pc) {
    std::error_code ec;
    const std::filesystem::path here = std::filesystem::current_path(ec);
    if (ec)
        return;
    // The drive is switched only after chdir has entered the directory, so set_drive is not
    // reached when that fails.
    if (std::optional<std::string> dir = pc.dos().dos_directory_of(here)) {
        if (pc.dos().chdir(*dir))
            (void)pc.dos().set_drive((*dir)[0]);
    }
}

struct SessionOutcome {
    int status = 0;
    std::string script_error;
    std::vector<std::string> warnings;
};

// Shows the PC, runs the program on it until it ends or the session does, and gives the
// display back.
std::optional<SessionOutcome> run_session(const Program& program, const LaunchOptions& options,
                                          DisplayKind display, std::optional<ParsedScript> script,
                                          std::vector<uint16_t> start_keys, pc::Pc& pc) {
    HostActions actions;
    // When first_floppy names a drive, its disk is changed; otherwise an empty drive is filled, A:
    // before B:, and with neither empty nothing happens.
    actions.next_disk = [](pc::Pc& p) {
        if (auto drive = p.dos().first_floppy())
            p.dos().next_disk(*drive);
        else if (p.dos().drive_empty('A') || p.dos().drive_empty('B'))
            p.dos().next_disk(p.dos().drive_empty('A') ? 'A' : 'B');
    };
    actions.eject = [](pc::Pc& p) {
        // The || stops at the first success, so B: is tried only when eject('A') returns false.
        if (auto drive = p.dos().first_floppy())
            p.dos().eject(*drive);
        else
            (void)(p.dos().eject('A') || p.dos().eject('B'));
    };
    actions.screenshot = [&program](pc::Pc& p) { return save_screenshot(p, program.name); };
    auto opened = open_display(display, options, actions);
    if (!opened) {
        complain(program, opened.error());
        return std::nullopt;
    }
    // Null for a display of None. The consoles declared below point at this one, and locals are
    // destroyed in reverse order, so it has to be declared before them.
    std::unique_ptr<pc::Console> shown = std::move(*opened);
    NullConsole nothing;
    std::unique_ptr<ScriptConsole> scripted;
    if (script)
        scripted = std::make_unique<ScriptConsole>(std::move(*script), shown.get(), change_disk,
                                                   take_shot);
    // The script console goes in front of the display when there is a script; otherwise the
    // display is used directly, and NullConsole stands in when there is neither.
    pc::Console* console = scripted ? static_cast<pc::Console*>(scripted.get())
                           : shown  ? shown.get()
                                    : &nothing;
    StartKeys starting(std::move(start_keys), *console);
    pc.attach_console(&starting);
    SessionOutcome outcome;
    // Stays true when main returns or throws ProgramExit; only SessionEnd clears it, and then the
    // script's finish is skipped.
    bool program_ended = true;
    try {
        program.main(pc);
    } catch (const pc::ProgramExit& exit) {
        outcome.status = exit.status;
    } catch (const pc::SessionEnd& end) {
        outcome.status = end.status;
        program_ended = false;
    }
    // The PC outlives this function while the consoles do not, so it must let go of them before
    // they are destroyed.
    pc.attach_console(nullptr);
    if (scripted) {
        if (program_ended)
            scripted->finish(pc);
        outcome.script_error = scripted->error();
    }
    // Said once the display is given back, where the user can read them.
    if (auto* paced = dynamic_cast<PacedConsole*>(shown.get()))
        outcome.warnings = paced->warnings();
    // Returning destroys the consoles, so whatever the caller prints comes after the display has
    // closed.
    return outcome;
}

} // namespace

int launch(const Program& program, int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // Parsing errors come before --help: `--help --bogus` ends with status 2 and no usage text.
    ParseResult parsed = parse_options(args);
    if (!parsed.error.empty()) {
        complain(program, parsed.error);
        std::cerr << "Try '" << program.name << " --help' for more information.\n";
        return kLauncherError;
    }
    const LaunchOptions& options = parsed.options;
    if (options.help) {
        std::cout << usage_text(program.name, program.about);
        return 0;
    }
    if (options.version) {
        std::cout << program.name << " (Vorlinde-PC) " << program.version << "\n";
        return 0;
    }
    std::optional<ParsedScript> script;
    // Loaded before the display is chosen, because Auto depends on whether there is a script.
    if (!load_script(program, options, script))
        return kLauncherError;

    DisplayKind display = options.display == DisplayKind::Auto
                              ? resolve_auto_display(script.has_value())
                              : options.display;
    pc::PcConfig config;
    config.adapter = options.adapter;
    config.xms_kb = options.xms_kb;
    config.mouse = options.mouse;
    // TimeMode::Machine is chosen only with no display; this reads the resolved kind, so an Auto
    // that became None counts too.
    config.time = display == DisplayKind::None ? pc::TimeMode::Machine : pc::TimeMode::Real;
    auto dos = build_dos_config(options, program.starts_on_host_directory);
    if (!dos) {
        complain(program, dos.error());
        return kLauncherError;
    }
    config.dos = std::move(*dos);
    // A missing start file is only reported; the run goes on.
    if (!program.start_file.empty())
        if (std::string where = missing_start_file(config.dos, program.start_file); !where.empty())
            complain(program, "no " + program.start_file + " in " + where);

    // `vorlinde DIR`: the directory as \PICTURE of a drive of its own, Show Picture on it.
    std::optional<PictureMount> mount;
    if (options.open) {
        std::error_code ec;
        if (!program.show_picture_keys) {
            complain(program, "takes no arguments, not '" + options.open->string() + "'");
            return kLauncherError;
        }
        if (!fs::is_directory(*options.open, ec) && !fs::is_regular_file(*options.open, ec)) {
            complain(program, options.open->string() + ": no such directory or file");
            return kLauncherError;
        }
        std::vector<char> taken;
        for (const pc::dos::DriveMapping& m : config.dos.drives)
            taken.push_back(m.letter);
        std::string error;
        std::optional<PictureMount> made = PictureMount::make(*options.open, taken, error);
        if (!made) {
            complain(program, error);
            return kLauncherError;
        }
        // The mount is kept outside this block and declared before the PC, so it is destroyed
        // after it.
        mount.emplace(std::move(*made));
        config.dos.drives.push_back(mount->mapping());
        // Replaces the start directory build_dos_config chose; a mount on D gives "D:\".
        config.dos.start_directory = std::string{mount->letter(), ':', '\\'};
    }

    pc::Pc pc(config);
    // A start directory was already settled by --cwd, the installer's A: or the mount, so the
    // host's directory counts only without all three.
    if (!options.cwd && !program.starts_on_host_directory && !mount)
        start_where_the_host_is(pc);
    if (options.cwd) {
        // DOS falls back to the root when the start directory is not there; say so instead.
        if (auto entered = pc.dos().chdir(*options.cwd); !entered) {
            complain(program, "--cwd " + *options.cwd + ": " + pc::dos::describe(entered.error()));
            return kLauncherError;
        }
    }
    // The start keys are worked out on the PC before a console is attached; without a mount there
    // are none.
    std::optional<SessionOutcome> outcome = run_session(
        program, options, display, std::move(script),
        mount ? program.show_picture_keys(pc, mount->picture_name(pc)) : std::vector<uint16_t>{},
        pc);
    if (!outcome)
        return kLauncherError;
    for (const std::string& warning : outcome->warnings)
        complain(program, warning);

    // The program's standard output reaches the host once the display is given back.
    std::fwrite(pc.stdout_text().data(), 1, pc.stdout_text().size(), stdout);
    std::fflush(stdout);
    int status = outcome->status;
    // A script error outranks the program's own status.
    if (!outcome->script_error.empty()) {
        complain(program, outcome->script_error);
        status = kLauncherError;
    }
    // The file is created even when the current directory has no host path, and is then empty. A
    // failure to write gives status 2 whatever the program returned.
    if (options.cwd_file) {
        auto dir = pc.dos().host_path_of_current_directory();
        std::ofstream out(*options.cwd_file);
        if (dir)
            out << dir->string() << "\n";
        if (!out) {
            complain(program, "cannot write " + options.cwd_file->string());
            return kLauncherError;
        }
    }
    return status;
}

} // namespace host
