#pragma once

// The install script interpreter: reads install.001 (and the files DISK names) line by
// line and carries out each line, reporting into the kit's active window.

#include "installer/lines.h"
#include "pc/dos/file.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pc {
class Pc;
}
namespace kit {
class Kit;
}

namespace installer {

// The script's limits.
inline constexpr int kMaxTags = 10;
inline constexpr std::size_t kMaxTagChars = 20;
inline constexpr std::size_t kMaxPathChars = 127;
inline constexpr std::size_t kWorkBufferBytes = 256; // SUBDIRECTORY paths and TITLE texts
inline constexpr std::size_t kMaxMessageChars = 254;
inline constexpr std::size_t kCopyBufferBytes = 32767;

// A named target directory, exactly as the script wrote it.
struct Tag {
    std::string name; // at most kMaxTagChars
    std::string path; // at most kMaxPathChars
};

// Filled from the front by DIRECTORY lines; entries are never changed or removed.
struct TagTable {
    std::array<Tag, kMaxTags> entries;
    int16_t count = 0;

    // The earliest entry whose name matches without regard to case.
    const Tag* find(std::string_view name) const;
};

// Runs the script once. Returns when the last script file ends or after Esc at PAUSE; a
// fatal error writes its message to standard output and ends the program with status 1.
void run_install_script(pc::Pc& pc, kit::Kit& kit);

// The interpreter's state for one run.
class Interpreter {
public:
    Interpreter(pc::Pc& pc, kit::Kit& kit) : pc_(pc), kit_(kit) {}
    void run();

    const TagTable& tags() const { return tags_; }
    int16_t line_number() const { return line_number_; }

private:
    void open_script(const std::string& name);
    void carry_out(const std::string& line);

    void directory(std::string_view tag, std::string_view path);
    void file(std::string_view tag, std::string_view name);
    void disk(std::string_view number);
    void pause();
    void subdirectory(std::string_view tag, std::string_view name);
    void chdir(std::string_view tag);
    void title(std::optional<std::string_view> word);
    // Copies a FILE line's file into the tag's directory (copy.cpp).
    void copy_file(std::string_view file_name, std::string_view directory);

    const Tag& tag(std::string_view name);
    // Formatted print into the active window; a text over kMaxMessageChars is fatal.
    void show(const char* format, ...) __attribute__((format(printf, 2, 3)));
    uint8_t wait_for_key();
    [[noreturn]] void fatal(const char* text);
    [[noreturn]] void fatal_on_line(const char* format);

    pc::Pc& pc_;
    kit::Kit& kit_;
    TagTable tags_;
    pc::dos::File script_;
    std::optional<LineReader> reader_;
    int16_t line_number_ = 0;
    bool stop_ = false;
};

} // namespace installer
