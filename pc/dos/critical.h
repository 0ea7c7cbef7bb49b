#pragma once

// DOS critical errors (interrupt 24h): an operation that fails for a reason of the device
// itself asks the program's critical-error handler before it returns.
//
// The device errors: DriveNotReady (a floppy drive with no disk in it), WriteProtected (a
// write to a read-only drive, or a host file system that is read-only), ReadFault and
// WriteFault (a host I/O error on a file's data), GeneralFailure (a host I/O error on a
// directory). The answers:
// - Retry repeats the operation as it stands: a disk put in meanwhile, or a fault that has
//   passed, lets it go on; the handler is asked again if it fails again.
// - Fail returns the DOS error to the program.
// - Ignore is allowed on the data reads and writes of an open file only: the transfer
//   counts as done (a read gives zeros, up to the file's length; written bytes are
//   dropped). Anywhere else it is taken as Fail.
// - Abort ends the program: pc::ProgramExit with kCriticalAbortStatus.
// Without a handler every critical error is answered Fail, so a program sees the DOS
// error at once.

#include "pc/dos/error.h"

#include <array>
#include <functional>

namespace pc::dos {

// The answers, with the numbers a handler returns in AL.
enum class CriticalAnswer : uint8_t { Ignore = 0, Retry = 1, Abort = 2, Fail = 3 };

struct CriticalError {
    char drive = 'A';
    DosError error = DosError::GeneralFailure;
    bool writing = false;
    bool ignore_allowed = false;
};

using CriticalHandler = std::function<CriticalAnswer(const CriticalError&)>;

// The exit status of a program ended by the answer Abort.
inline constexpr int kCriticalAbortStatus = 4;

// True for the errors that ask the critical-error handler.
bool is_critical(DosError error);

// What a DOS and its open files share: the handler and which drives are empty.
struct DeviceState {
    CriticalHandler handler;
    std::array<bool, 26> empty{};

    bool drive_empty(char letter) const;
    // Asks the handler (Fail without one). Abort throws pc::ProgramExit; Ignore where it
    // is not allowed comes back as Fail.
    CriticalAnswer ask(const CriticalError& error) const;
};

} // namespace pc::dos
