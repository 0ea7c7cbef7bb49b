/*
 * Carries out an install script line by line: run reads a line, carry_out splits it into a command
 * word and arguments, and a handler does the work through DOS calls and the kit. Directory
 * commands fill a tag table that later commands look up, so a tag has to be defined before its
 * use. A disk change swaps the open script under the running loop, while the tags and the line
 * count carry on. A malformed line ends the program through fatal.
 */
#include "installer/script.h"

#include "installer/text.h"
#include "kit/kit.h"
#include "pc/dos/dos.h"
#include "pc/pc.h"

#include <cstdarg>
#include <cstdio>

namespace installer {

namespace {

constexpr const char* kNoScript = "Could not open install script.\n";
constexpr const char* kUnreadableScript = "Could not read install script.\n";
constexpr const char* kUnknownCommand = "Unrecognised command on line %d of script file.\n";
constexpr const char* kUnknownTag = "Unknown tag name on line %d\n";
constexpr const char* kMissingArgument = "Missing argument on line %d of script file.\n";
constexpr const char* kLimitExceeded = "Script limit exceeded on line %d of script file.\n";

constexpr uint8_t kEsc = 27;
constexpr uint8_t kTitleAttr = 0x3F;

bool blank_line(const std::string& line) {
    // front() needs a non-empty string, which holds because run only passes lines for which
    // read_line returned true.
    return line.front() == '\n';
}

} // namespace

const Tag* TagTable::find(std::string_view name) const {
    // Searches in order of definition, so when a tag is defined twice the first path wins.
    for (int i = 0; i < count; ++i)
        if (same_word(entries[size_t(i)].name, name))
            return &entries[size_t(i)];
    return nullptr;
}

void run_install_script(pc::Pc& pc, kit::Kit& kit) {
    Interpreter interpreter(pc, kit);
    interpreter.run();
}

void Interpreter::run() {
    open_script(script_file_name(1));
    std::string line;
    line.reserve(kMaxLineChars);
    // After Esc at PAUSE the next line is still read, but not carried out.
    while (reader_->read_line(line) && !stop_) {
        // Adding in unsigned arithmetic makes the count wrap instead of overflowing: 32767 is
        // followed by -32768.
        line_number_ = int16_t(uint16_t(line_number_) + 1u);
        if (blank_line(line))
            continue;
        carry_out(line);
    }
    // A read error is not the end of the script: the rest of it was never carried out.
    if (!stop_ && script_.error())
        fatal(kUnreadableScript);
    script_.close();
}

void Interpreter::open_script(const std::string& name) {
    auto opened = pc_.dos().open(name, pc::dos::OpenMode::Read);
    if (!opened)
        fatal(kNoScript);
    script_ = std::move(*opened);
    // The lambda reads whatever file script_ holds at the time; a new reader also drops the old
    // one's ended flag and held-back byte.
    reader_.emplace([this] { return script_.get(); });
}

void Interpreter::carry_out(const std::string& line) {
    Tokens tokens(line);
    auto word = tokens.next();
    // A line of blanks and tabs holds no command word: it is skipped like an empty one.
    if (!word)
        return;
    auto command = find_command(*word);
    if (!command)
        fatal_on_line(kUnknownCommand);

    auto required = [&] {
        auto token = tokens.next();
        if (!token)
            fatal_on_line(kMissingArgument);
        return *token;
    };
    switch (*command) {
    case Command::Directory: {
        // Fetched in separate statements because the evaluation order of function arguments is not
        // fixed, and tag and path could swap.
        auto tag = required();
        auto path = required();
        directory(tag, path);
        break;
    }
    case Command::File: {
        auto tag = required();
        auto name = required();
        file(tag, name);
        break;
    }
    case Command::Disk: disk(required()); break;
    case Command::Message:
        // The text is an argument rather than the format, so a percent sign in a script prints as
        // itself.
        show("%.*s\n", int(tokens.message_text().size()), tokens.message_text().data());
        break;
    case Command::Pause: pause(); break;
    case Command::Subdirectory: {
        auto tag = required();
        auto name = required();
        subdirectory(tag, name);
        break;
    }
    case Command::Comment: break;
    case Command::Chdir: chdir(required()); break;
    case Command::Title: title(tokens.next()); break;
    }
}

void Interpreter::directory(std::string_view tag, std::string_view path) {
    // Checking the count first keeps the index below in range; the count runs from 0 to kMaxTags.
    if (tags_.count >= kMaxTags || tag.size() > kMaxTagChars || path.size() > kMaxPathChars)
        fatal_on_line(kLimitExceeded);
    Tag& entry = tags_.entries[size_t(tags_.count)];
    entry.name.assign(tag);
    entry.path.assign(path);
    ++tags_.count;
    show("%s -> %s\n", entry.name.c_str(), entry.path.c_str());
    if (!pc_.dos().mkdir(entry.path))
        show("Directory %s already exists.\n", entry.path.c_str());
}

void Interpreter::file(std::string_view tag_name, std::string_view name) {
    const Tag& target = tag(tag_name);
    show("Copying %.*s to %s\n", int(name.size()), name.data(), target.path.c_str());
    copy_file(name, target.path);
}

void Interpreter::disk(std::string_view number) {
    int16_t disk = disk_number(number);
    show("Please insert disk %d ", int(disk));
    wait_for_key();
    show("\n");
    script_.close();
    // Unread lines of the old script are dropped, and run goes on with the first line of the new
    // one.
    open_script(script_file_name(disk));
}

void Interpreter::pause() {
    show("Press any key to continue.");
    uint8_t key = wait_for_key();
    show("\n");
    if (key == kEsc)
        stop_ = true;
}

void Interpreter::subdirectory(std::string_view tag_name, std::string_view name) {
    const Tag& target = tag(tag_name);
    std::string path = join_path(target.path, name);
    if (path.size() >= kWorkBufferBytes)
        fatal_on_line(kLimitExceeded);
    (void)pc_.dos().mkdir(path); // a failure is not reported
}

void Interpreter::chdir(std::string_view tag_name) {
    const Tag& target = tag(tag_name);
    (void)pc_.dos().chdir(target.path);
    // The drive is selected even when its directory could not be entered.
    if (target.path.size() >= 2 && target.path[1] == ':')
        (void)pc_.dos().set_drive(target.path[0]);
}

void Interpreter::title(std::optional<std::string_view> word) {
    if (!word) {
        kit_.set_title({}, kit::TitleAlign::Centre, kTitleAttr);
        return;
    }
    std::string text = " " + std::string(*word) + " ";
    // The two blanks count towards the limit: a word of n characters needs n + 2, plus a byte for
    // a terminator.
    if (text.size() >= kWorkBufferBytes)
        fatal_on_line(kLimitExceeded);
    kit_.set_title(text, kit::TitleAlign::Centre, kTitleAttr);
}

const Tag& Interpreter::tag(std::string_view name) {
    const Tag* found = tags_.find(name);
    if (!found)
        fatal_on_line(kUnknownTag);
    return *found;
}

void Interpreter::show(const char* format, ...) {
    std::array<char, kWorkBufferBytes> text{};
    va_list args;
    va_start(args, format);
    int length = std::vsnprintf(text.data(), text.size(), format, args);
    va_end(args);
    // vsnprintf returns the length the full text would have had, so the wanted length is tested,
    // not the stored one; a negative value means the formatting failed.
    if (length < 0 || size_t(length) > kMaxMessageChars)
        fatal_on_line(kLimitExceeded);
    kit_.print(std::string_view(text.data(), size_t(length)));
}

uint8_t Interpreter::wait_for_key() {
    // The character byte of the key; an extended key (character 0) is one key press too.
    return uint8_t(pc_.get_key() & 0xFF);
}

// Callers rely on this not returning: carry_out and tag dereference a value right after the check
// that leads here.
void Interpreter::fatal(const char* text) {
    pc_.write_stdout(text);
    pc_.exit(1);
}

void Interpreter::fatal_on_line(const char* format) {
    std::array<char, 80> text{};
    std::snprintf(text.data(), text.size(), format, int(line_number_));
    fatal(text.data());
}

} // namespace installer
