#pragma once

#include <QString>

#include <optional>
#include <utility>
#include <variant>

// A file or folder operation that failed: which path, and why, in words a user can act on.
struct IoError
{
    QString path;
    QString reason;

    // "<path>: <reason>", the path with native separators.
    QString describe() const;
};

// Either a value or the IoError that prevented it.
template <typename T> class IoResult
{
public:
    IoResult(T value) : m_state(std::move(value)) {}
    IoResult(IoError error) : m_state(std::move(error)) {}

    bool ok() const { return std::holds_alternative<T>(m_state); }
    const T& value() const { return std::get<T>(m_state); }
    T& value() { return std::get<T>(m_state); }
    const IoError& error() const { return std::get<IoError>(m_state); }

private:
    std::variant<T, IoError> m_state;
};

// The outcome of an operation that yields nothing but may fail.
using IoStatus = std::optional<IoError>;
