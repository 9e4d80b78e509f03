#pragma once
// The value of one two-line table cell: an upper and a lower line and an optional value to sort by.
// Immutable and cheap to copy; the table cells keep it in a QVariant.

#include <QtCore/QMetaType>
#include <QtCore/QString>

#include <compare>
#include <cstdint>
#include <variant>

// What a cell sorts by: nothing, a text, a number (amounts sort by their number) or a point in time
// (microseconds since 1970 UTC).
class QVSortValue {
public:
    struct Time {
        std::int64_t microseconds = 0;
        auto operator<=>(const Time&) const = default;
    };

    QVSortValue() = default;
    static QVSortValue text(const QString& value) { return QVSortValue(Storage(value)); }
    static QVSortValue number(double value) { return QVSortValue(Storage(value)); }
    static QVSortValue time(std::int64_t microseconds) { return QVSortValue(Storage(Time{microseconds})); }

    bool isNone() const { return std::holds_alternative<std::monostate>(m_value); }
    bool isText() const { return std::holds_alternative<QString>(m_value); }
    bool isNumber() const { return std::holds_alternative<double>(m_value); }
    bool isTime() const { return std::holds_alternative<Time>(m_value); }
    QString textValue() const;
    double numberValue() const;
    std::int64_t timeValue() const;

    // A total order over present values: values of different kinds order by kind (text, number,
    // time), NaN numbers after all others. Comparing with none is the caller's business.
    std::weak_ordering compare(const QVSortValue& other) const;
    bool operator==(const QVSortValue& other) const { return compare(other) == 0; }

private:
    using Storage = std::variant<std::monostate, QString, double, Time>;
    explicit QVSortValue(Storage value) : m_value(std::move(value)) {}
    Storage m_value;
};

class QVTwoLinesData {
public:
    QVTwoLinesData() = default;
    QVTwoLinesData(QString first, QString second, QVSortValue objectToCompare = {})
        : m_first(std::move(first)), m_second(std::move(second)), m_objectToCompare(std::move(objectToCompare))
    {
    }
    static QVTwoLinesData twoLinesDataWithFirst(const QString& first, const QString& second,
                                                const QVSortValue& objectToCompare = {})
    {
        return QVTwoLinesData(first, second, objectToCompare);
    }

    const QString& first() const { return m_first; }
    const QString& second() const { return m_second; }
    const QVSortValue& objectToCompare() const { return m_objectToCompare; }
    QString description() const { return m_first; }

    // When both have a value to sort by, those decide; a cell with one sorts before a cell without
    // (so that the order stays consistent when values are mixed); else the first lines, then the
    // second lines, as literal strings.
    std::weak_ordering compare(const QVTwoLinesData& other) const;
    bool operator<(const QVTwoLinesData& other) const { return compare(other) < 0; }

private:
    QString m_first;
    QString m_second;
    QVSortValue m_objectToCompare;
};

Q_DECLARE_METATYPE(QVTwoLinesData)
