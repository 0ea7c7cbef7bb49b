#pragma once

#include <cstdint>
#include <optional>
#include <utility>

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
class Result {
public:
    Result(T value) : value_(std::move(value)) {}
    // Pre: error != DosError::None.
    Result(DosError error) : error_(error) {}

    bool ok() const { return value_.has_value(); }
    explicit operator bool() const { return ok(); }
    // None when the result holds a value.
    DosError error() const { return error_; }

    // Pre: ok().
    T& value() & { return *value_; }
    const T& value() const& { return *value_; }
    T&& value() && { return std::move(*value_); }
    T& operator*() & { return *value_; }
    const T& operator*() const& { return *value_; }
    T&& operator*() && { return std::move(*value_); }
    T* operator->() { return &*value_; }
    const T* operator->() const { return &*value_; }

    T value_or(T fallback) const& { return value_ ? *value_ : std::move(fallback); }

private:
    std::optional<T> value_;
    DosError error_ = DosError::None;
};

// Success or the DOS error of an operation that gives no value.
template <>
class Result<void> {
public:
    Result() = default;
    Result(DosError error) : error_(error) {}

    bool ok() const { return error_ == DosError::None; }
    explicit operator bool() const { return ok(); }
    DosError error() const { return error_; }

private:
    DosError error_ = DosError::None;
};

} // namespace pc::dos
