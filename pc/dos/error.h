#pragma once

#include "pc/result.h"

#include <cstdint>

namespace pc::dos {

// DOS error codes with the numbers interrupt 21h returns in AX.
enum class DosError : uint16_t {
    None = 0,
    InvalidFunction = 1,
    FileNotFound = 2,
    PathNotFound = 3,
    TooManyOpenFiles = 4,
    AccessDenied = 5,
    InvalidHandle = 6,
    InsufficientMemory = 8,
    InvalidAccess = 12,
    InvalidDrive = 15,
    RemoveCurrentDirectory = 16,
    NotSameDevice = 17,
    NoMoreFiles = 18,
    WriteProtected = 19,
    DriveNotReady = 21,
    WriteFault = 29,
    ReadFault = 30,
    GeneralFailure = 31,
    DiskFull = 39,
    FileExists = 80,
    CannotMake = 82,
};

// A short English name of the error, such as "path not found" (for messages and tests).
const char* describe(DosError error);

// A value or the DOS error that prevented it.
template <class T>
using Result = pc::Result<T, DosError>;

} // namespace pc::dos
