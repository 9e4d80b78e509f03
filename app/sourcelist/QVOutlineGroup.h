/*
 * Holds one group's name, type and expanded flag as a plain value; the setters only store, so a
 * view showing the group is not told of a change.
 */
#pragma once
// A top-level row of the source list: "ACCOUNTS" (type 0) or "SMART FOLDERS" (type 1).

#include <QtCore/QString>

class QVOutlineGroup {
public:
    enum Type : qint64 { Accounts = 0, SmartFolders = 1 };

    QVOutlineGroup() = default;
    QVOutlineGroup(QString name, qint64 type, bool isExpanded)
        : m_name(std::move(name)), m_type(type), m_isExpanded(isExpanded)
    {
    }
    static QVOutlineGroup groupWithName(const QString& name, qint64 type, bool isExpanded)
    {
        return QVOutlineGroup(name, type, isExpanded);
    }

    const QString& name() const { return m_name; }
    void setName(const QString& name) { m_name = name; }
    qint64 type() const { return m_type; }
    void setType(qint64 type) { m_type = type; }
    bool isExpanded() const { return m_isExpanded; }
    void setIsExpanded(bool value) { m_isExpanded = value; }

private:
    QString m_name;
    // Kept as a plain integer, so setType and the constructor also accept numbers outside the
    // enum.
    qint64 m_type = Accounts;
    bool m_isExpanded = false;
};
