#pragma once
// Extended attributes holding UTF-8 text. Names live in the "user." namespace: a name without it
// ("com.example.tag") is stored as "user.com.example.tag"; names of other namespaces are refused.
// Links are followed. Values are read through a 1024-byte buffer, so longer ones read as none.

#include <QtCore/QString>

#include <optional>

class BWXattrEditor {
public:
    static constexpr qsizetype kMaximumValueLength = 1024;

    // None when the attribute is missing, empty, longer than 1024 bytes or not UTF-8, and when the
    // file system keeps no attributes (error, when asked for, says why).
    static std::optional<QString> valueForName(const QString& name, const QString& path, QString* error = nullptr);
    static bool setValue(const QString& value, const QString& name, const QString& path, QString* error = nullptr);
    static bool removeValueForName(const QString& name, const QString& path, QString* error = nullptr);

    // The name as stored: in the "user." namespace; empty for a name that cannot be stored there.
    static QByteArray systemName(const QString& name);
};
