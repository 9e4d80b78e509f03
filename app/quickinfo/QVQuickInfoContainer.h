#pragma once
// One row of quick info: a label and a formatted amount.

#include <QtCore/QString>

struct QVQuickInfoContainer {
    QString name;
    QString value;

    static QVQuickInfoContainer container() { return {}; }
    static QVQuickInfoContainer containerWithName(const QString& name, const QString& value) { return {name, value}; }
    bool operator==(const QVQuickInfoContainer&) const = default;
};
