#pragma once

#include "host/script.h"
#include "pc/console.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace host {

// Drives a session from a script. Each line is carried out when the program is idle with
// an empty key buffer, so keys are never typed ahead of it. Another console may sit
// behind it to show the PC meanwhile.
class ScriptConsole : public pc::Console {
public:
    using DiskChanger = std::function<void(pc::Pc&, char drive)>;
    using ShotTaker = std::function<bool(pc::Pc&, const std::string& file, std::string& error)>;

    ScriptConsole(ParsedScript script, pc::Console* shown_on, DiskChanger change_disk,
                  ShotTaker take_shot);

    void idle(pc::Pc& pc, pc::Idle why, uint64_t until_us) override;
    void speaker(pc::Pc& pc, uint32_t hz) override;
    void program_output(std::string_view text) override;

    // After the program has ended: the remaining screen and shot lines record the screen
    // it left; other lines are ignored.
    void finish(pc::Pc& pc);
    // The first file the script could not write, if any.
    const std::string& error() const { return error_; }

private:
    // Carries out lines until one presses a key or makes time pass.
    void run_lines(pc::Pc& pc, pc::Idle why);
    void record(pc::Pc& pc, const ScriptStep& step);
    // One step of a mouse line; true when the line is done.
    bool run_mouse(pc::Pc& pc, const MouseStep& m);

    ParsedScript script_;
    pc::Console* shown_on_;
    DiskChanger change_disk_;
    ShotTaker take_shot_;
    size_t next_ = 0;
    int pressed_ = 0;  // key presses (wheel notches, drag steps) of the current line so far
    size_t typed_ = 0; // characters of the current type line done so far
    std::optional<uint64_t> wait_until_us_;
    std::string error_;
};

} // namespace host
