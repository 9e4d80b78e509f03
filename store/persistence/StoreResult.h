#pragma once
// Errors of the store returned as values: a message for the user or the log and, when SQLite
// reported it, SQLite's result code.

#include <QtCore/QString>

#include <utility>
#include <variant>

namespace store {

struct StoreError {
    QString message;
    int sqliteCode = 0; // 0 when the error did not come from SQLite
};

template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
    Result(StoreError error) : v_(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }
    T& value() & { return std::get<0>(v_); }
    const T& value() const& { return std::get<0>(v_); }
    T&& value() && { return std::get<0>(std::move(v_)); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    const StoreError& error() const { return std::get<1>(v_); }

private:
    std::variant<T, StoreError> v_;
};

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(StoreError error) : failed_(true), error_(std::move(error)) {}

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    const StoreError& error() const { return error_; }

private:
    bool failed_ = false;
    StoreError error_;
};

} // namespace store
