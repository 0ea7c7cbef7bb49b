#pragma once

// Result<T, E>: a value, or the error that prevented it. One way to report failure for every
// layer above io: E is an enum class with a standard's numbers (DosError, XmsError, KitError;
// each has None = 0) or, where the host talks to the user, the message to show.

#include <optional>
#include <type_traits>
#include <utility>

namespace pc {

namespace detail {
// An enum's 0 (None) reports success; any other error value reports failure.
template <class E>
constexpr bool is_failure(const E& error) {
    if constexpr (std::is_enum_v<E>) {
        return error != E{};
    } else {
        return true;
    }
}
} // namespace detail

template <class T, class E>
class Result {
    static_assert(!std::is_same_v<T, E>, "a value and an error of one type cannot be told apart");

public:
    Result(T value) : value_(std::move(value)) {}
    // Pre: `error` is a failure (not an enum's None).
    Result(E error) : error_(std::move(error)) {}

    bool ok() const { return value_.has_value(); }
    explicit operator bool() const { return ok(); }
    // E{} (None, or an empty message) when the result holds a value.
    const E& error() const { return error_; }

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

    // A result equals a value when it holds that value.
    friend bool operator==(const Result& result, const T& value) {
        return result.ok() && *result == value;
    }

private:
    std::optional<T> value_;
    E error_{};
};

// Success, or the error of an operation that gives no value.
template <class E>
class Result<void, E> {
public:
    Result() = default;
    Result(E error) : failed_(detail::is_failure(error)), error_(std::move(error)) {}

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    const E& error() const { return error_; }

private:
    bool failed_ = false;
    E error_{};
};

} // namespace pc
