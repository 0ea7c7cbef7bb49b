#pragma once

// Runs the installer in-process on a fresh PC whose drives are temporary host
// directories, answering its key waits from a list and recording the screen at each.

#include "pc/console.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace installer::testing {

// A temporary host directory, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

void write_file(const std::filesystem::path& path, const std::string& bytes);
std::string read_file(const std::filesystem::path& path);
// Every file and directory below `root` as "DIR/" or "DIR/NAME", sorted.
std::vector<std::string> tree(const std::filesystem::path& root);

// The screen as the installer left it or as it stood at a key wait.
struct Screen {
    std::vector<std::string> rows; // 25 rows of 80 characters
    std::vector<std::vector<uint8_t>> attrs;
    bool cursor_hidden = false;
    int cursor_row = 0, cursor_column = 0;

    // The message window's nine interior lines, trailing blanks cut.
    std::vector<std::string> window_lines() const;
    // The top border of the message window between its corners.
    std::string window_top() const { return rows[10].substr(6, 69); }
};

// One answer to a key wait: take the disk out of drive A or put the next one in first,
// then press the key.
struct Answer {
    uint16_t key = 0x1C0D; // Enter
    bool next_disk = false;
    bool eject = false;
};

struct Machine {
    std::vector<std::filesystem::path> a_disks;
    std::filesystem::path c_drive;
    std::vector<std::filesystem::path> d_drive; // optional drive D:
    std::vector<Answer> answers;
    // Characters written on the screen before the installer starts, at row 0.
    std::string screen_before = "C>";
    // When set, the far heap is filled before the start so that only this much is free.
    std::optional<uint32_t> heap_left_bytes;
};

struct Outcome {
    int status = -1;
    std::string stdout_text;
    Screen before;                 // the screen just before the installer started
    std::vector<Screen> waits;     // at each key wait
    Screen after;                  // when the program had ended
    std::string current_directory; // "C:\PROG"
    std::filesystem::path host_current_directory;
};

Outcome run_installer(const Machine& setup);

// Short Enter and Esc answers.
inline Answer enter() {
    return {};
}
inline Answer esc() {
    return {0x011B, false};
}
inline Answer next_disk_then_enter() {
    return {0x1C0D, true};
}

} // namespace installer::testing
