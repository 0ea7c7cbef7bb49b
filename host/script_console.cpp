/*
 * Plays a parsed script into a running program, a little at a time, whenever the program goes
 * idle. Each idle call is first passed to the optional console behind and then, if the keyboard
 * buffer is empty, resumes the script where it stopped. The position lives in next_, with pressed_
 * and typed_ counting progress inside one line and wait_until_us_ holding a pending wait. Once the
 * program has ended, finish() picks up from the same next_.
 */
#include "host/script_console.h"

#include "host/screen_dump.h"
#include "pc/dos/dos.h"
#include "pc/keycodes.h"
#include "pc/pc.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace host {

ScriptConsole::ScriptConsole(ParsedScript script, pc::Console* shown_on, DiskChanger change_disk,
                             ShotTaker take_shot)
    : script_(std::move(script)), shown_on_(shown_on), change_disk_(std::move(change_disk)),
      take_shot_(std::move(take_shot)) {}

void ScriptConsole::speaker(pc::Pc& pc, uint32_t hz) {
    if (shown_on_)
        shown_on_->speaker(pc, hz);
}

void ScriptConsole::program_output(std::string_view text) {
    if (shown_on_)
        shown_on_->program_output(text);
}

// The console behind gets Poll in place of KeyWait, because the keys come from the script.
void ScriptConsole::idle(pc::Pc& pc, pc::Idle why, uint64_t until_us) {
    if (shown_on_)
        shown_on_->idle(pc, why == pc::Idle::KeyWait ? pc::Idle::Poll : why, until_us);
    // A program in a delay is not reading input, and a key still in the buffer has to be consumed
    // before the next is pushed.
    if (why == pc::Idle::Delay || !pc.keyboard().empty())
        return;
    run_lines(pc, why);
}

void ScriptConsole::run_lines(pc::Pc& pc, pc::Idle why) {
    for (;;) {
        if (wait_until_us_) {
            // A polling program keeps running and the wait stays pending for a later call; only a
            // key wait spends the remaining time here.
            if (pc.clock().now_us() < *wait_until_us_) {
                if (why == pc::Idle::Poll)
                    return;
                // The program waits for a key: the time passes while it does.
                if (pc.clock().mode() == pc::TimeMode::Machine) {
                    pc.clock().advance_to_us(*wait_until_us_);
                } else {
                    // The clock is read again after each idle call or sleep, as either may end
                    // before the deadline.
                    while (pc.clock().now_us() < *wait_until_us_) {
                        if (shown_on_)
                            shown_on_->idle(pc, pc::Idle::Delay, *wait_until_us_);
                        else
                            std::this_thread::sleep_for(
                                std::chrono::microseconds(*wait_until_us_ - pc.clock().now_us()));
                    }
                }
            }
            wait_until_us_.reset();
        }
        // Checked after the wait above, so a wait on the last line still runs its course before
        // the exception leaves through idle().
        if (next_ >= script_.lines.size())
            throw pc::SessionEnd{3};

        const ScriptStep& step = script_.lines[next_].step;
        if (auto* press = std::get_if<KeyPress>(&step)) {
            pc.keyboard().push(press->code);
            // One press per call: a count of 3 returns here three times, and only the third moves
            // to the next line.
            if (++pressed_ >= press->count) {
                pressed_ = 0;
                ++next_;
            }
            return;
        }
        if (auto* m = std::get_if<MouseStep>(&step)) {
            if (run_mouse(pc, *m))
                ++next_;
            return;
        }
        if (auto* type = std::get_if<TypeText>(&step)) {
            // Empty text pushes nothing and falls through to the next line within the same call.
            if (typed_ < type->text.size()) {
                pc.keyboard().push(pc::key_for_char(uint8_t(type->text[typed_])));
                if (++typed_ >= type->text.size()) {
                    typed_ = 0;
                    ++next_;
                }
                return;
            }
            typed_ = 0;
            ++next_;
            continue;
        }
        // Advanced first, so that when a wait has passed the loop goes on with the line after it.
        ++next_;
        // Widened to 64 bits before multiplying, since anything above 4,294,967 ms overflows 32
        // bits as microseconds.
        if (auto* wait = std::get_if<WaitTime>(&step))
            wait_until_us_ = pc.clock().now_us() + uint64_t(wait->ms) * 1000;
        else if (auto* disk = std::get_if<ChangeDisk>(&step); disk && disk->eject)
            pc.dos().eject(disk->drive);
        else if (disk)
            change_disk_(pc, disk->drive);
        else
            record(pc, step);
    }
}

bool ScriptConsole::run_mouse(pc::Pc& pc, const MouseStep& m) {
    pc::Mouse& mouse = pc.mouse();
    uint8_t button = m.right ? pc::Mouse::kRight : pc::Mouse::kLeft;
    switch (m.kind) {
    case MouseStep::Kind::Move: mouse.move_to_cell(m.row, m.column); return true;
    case MouseStep::Kind::Click:
        mouse.move_to_cell(m.row, m.column);
        mouse.set_buttons(button);
        mouse.set_buttons(0);
        return true;
    case MouseStep::Kind::Wheel:
        // One notch each time the program waits, as each key press of `key NAME xN`.
        mouse.turn_wheel(m.notches < 0 ? -1 : 1);
        // Three notches return false twice and finish on the third call, with pressed_ carrying
        // the count between calls.
        if (++pressed_ < std::abs(m.notches))
            return false;
        break;
    case MouseStep::Kind::Drag:
        // Press, move and release each when the program waits, so it sees the button held.
        if (pressed_ == 0) {
            mouse.move_to_cell(m.row, m.column);
            mouse.set_buttons(button);
        } else if (pressed_ == 1) {
            mouse.move_to_cell(m.to_row, m.to_column);
        } else {
            mouse.set_buttons(0);
        }
        if (++pressed_ < 3)
            return false;
        break;
    }
    // The counter is shared with key lines, so it must be back at zero before the next line
    // starts.
    pressed_ = 0;
    return true;
}

void ScriptConsole::record(pc::Pc& pc, const ScriptStep& step) {
    if (auto* dump = std::get_if<DumpScreen>(&step)) {
        std::ofstream out(dump->file, std::ios::binary);
        out << screen_dump(pc);
        // A failed open leaves the stream in a failed state, so this test catches it too. Only the
        // first error is kept, and the script carries on.
        if (!out && error_.empty())
            error_ = "cannot write " + dump->file;
    } else if (auto* shot = std::get_if<TakeShot>(&step)) {
        std::string why;
        if (!take_shot_(pc, shot->file, why) && error_.empty())
            error_ = "cannot write " + shot->file + ": " + why;
    }
}

void ScriptConsole::finish(pc::Pc& pc) {
    for (; next_ < script_.lines.size(); ++next_) {
        const ScriptStep& step = script_.lines[next_].step;
        if (std::holds_alternative<DumpScreen>(step) || std::holds_alternative<TakeShot>(step))
            record(pc, step);
    }
}

} // namespace host
