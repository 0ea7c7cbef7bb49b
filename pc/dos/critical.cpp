// Critical errors: the handler's answers, and the operations of Dos that ask it.

#include "pc/dos/critical.h"

#include "pc/dos/dos.h"
#include "pc/dos/dos_internal.h"
#include "pc/program_exit.h"

namespace pc::dos {

bool is_critical(DosError error) {
    switch (error) {
    case DosError::WriteProtected:
    case DosError::DriveNotReady:
    case DosError::WriteFault:
    case DosError::ReadFault:
    case DosError::GeneralFailure: return true;
    default: return false;
    }
}

bool DeviceState::drive_empty(char letter) const {
    if (letter >= 'a' && letter <= 'z')
        letter = char(letter - 'a' + 'A');
    // The range test also guards the index: 'b' becomes 'B' and reads slot 1, while a character
    // that is no letter counts as a drive that is not empty.
    return letter >= 'A' && letter <= 'Z' && empty[std::size_t(letter - 'A')];
}

CriticalAnswer DeviceState::ask(const CriticalError& error) const {
    const CriticalAnswer answer = handler ? handler(error) : CriticalAnswer::Fail;
    switch (answer) {
    case CriticalAnswer::Abort: throw ProgramExit{kCriticalAbortStatus};
    case CriticalAnswer::Retry: return answer;
    case CriticalAnswer::Ignore:
        return error.ignore_allowed ? CriticalAnswer::Ignore : CriticalAnswer::Fail;
    case CriticalAnswer::Fail: break;
    }
    // An answer outside the four known values ends here too, so a handler that returns a stray
    // number fails the operation.
    return CriticalAnswer::Fail;
}

CriticalHandler Dos::set_critical_handler(CriticalHandler handler) {
    // The old handler is returned so that a caller can put it back. Open files share device_, so
    // they ask the new handler from now on.
    return std::exchange(device_->handler, std::move(handler));
}

bool Dos::is_floppy(char letter) const {
    const Drive* d = drive(letter);
    return d && (d->letter == 'A' || d->letter == 'B' || d->disks.size() > 1);
}

bool Dos::drive_empty(char letter) const {
    return device_->drive_empty(letter);
}

bool Dos::eject(char letter) {
    if (!is_floppy(letter))
        return false;
    Drive* d = drive(letter);
    // The flag stays set until next_disk clears it. The current directory and the cached listings
    // belong to the disk taken out, so both go with it.
    device_->empty[std::size_t(d->letter - 'A')] = true;
    d->cwd.clear();
    cache_.clear();
    return true;
}

// The letter is not checked against the drive table; a path without one belongs to the current
// drive.
char Dos::letter_of(std::string_view path) const {
    if (path.size() >= 2 && path[1] == ':') {
        const char c = path[0];
        return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
    }
    return current_;
}

template <class Op>
auto Dos::asking(std::string_view path, bool writing, Op op) const -> decltype(op()) {
    // op has to do its whole work again on each round, path lookup included. If A: is empty, it
    // returns DriveNotReady; a handler that puts a disk in and answers Retry makes the next round
    // find that disk. Nothing limits the rounds but the handler's answers, and Ignore comes back
    // from ask as Fail because these operations do not allow it.
    for (;;) {
        auto result = op();
        if (result || !is_critical(result.error()))
            return result;
        const CriticalError error{letter_of(path), result.error(), writing, false};
        if (device_->ask(error) != CriticalAnswer::Retry)
            return result;
    }
}

Result<void> Dos::chdir(std::string_view path) {
    return asking(path, false, [&] { return chdir_now(path); });
}

Result<void> Dos::mkdir(std::string_view path) {
    return asking(path, true, [&] { return mkdir_now(path); });
}

Result<void> Dos::rmdir(std::string_view path) {
    return asking(path, true, [&] { return rmdir_now(path); });
}

Result<void> Dos::remove(std::string_view path) {
    return asking(path, true, [&] { return remove_now(path); });
}

Result<void> Dos::rename(std::string_view from, std::string_view to) {
    // The handler is told the drive of the old name.
    return asking(from, true, [&] { return rename_now(from, to); });
}

Result<FileStatus> Dos::stat(std::string_view path) const {
    return asking(path, false, [&] { return stat_now(path); });
}

// Naming a path asks nothing: on an empty drive the name is given unchecked, so a program
// that reports a failure with the full name does not meet the handler a second time.
Result<std::string> Dos::full_path(std::string_view path) const {
    return full_path_now(path);
}

Result<DirSearch> Dos::find_first(std::string_view pattern, uint8_t attributes) const {
    return asking(pattern, false, [&] { return find_first_now(pattern, attributes); });
}

Result<File> Dos::open(std::string_view path, OpenMode mode) {
    auto file = asking(path, mode != OpenMode::Read, [&] { return open_now(path, mode); });
    // The file takes the shared device state and its drive letter along, so that faults in later
    // transfers can be put to the handler for the right drive. The NUL device has no drive to
    // report.
    if (file && !file->is_device()) {
        file->device_ = device_;
        file->drive_ = letter_of(path);
    }
    return file;
}

} // namespace pc::dos
