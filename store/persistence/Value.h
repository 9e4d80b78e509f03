#pragma once
// Values held by managed objects and by predicate constants.
//
// A Timestamp is a point in time in microseconds since 1970-01-01 00:00:00 UTC: dates in the store
// keep microseconds, which QDateTime (milliseconds) would lose.

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>

#include <compare>
#include <memory>
#include <optional>
#include <variant>

namespace store {

struct Timestamp {
    qint64 microseconds = 0; // since the Unix epoch, UTC

    static Timestamp fromSecondsSinceEpoch(double seconds);
    static Timestamp now();
    double secondsSinceEpoch() const { return double(microseconds) / 1e6; }
    // "2024-05-01T12:00:00.000010Z"; always six fraction digits.
    QString toIsoString() const;
    // Reads the form toIsoString writes (fraction optional, 1 to 6 digits; "Z" or "+hh:mm").
    static std::optional<Timestamp> fromIsoString(QStringView text);

    friend auto operator<=>(const Timestamp&, const Timestamp&) = default;
};

class Value;
using ValueList = QList<Value>;

// A stored or constant value: nothing, text, integer, floating point, boolean, date, bytes, or (only
// as a predicate constant) a list of values.
class Value {
public:
    enum class Kind { Null, String, Int, Double, Bool, Date, Binary, List };

    Value() = default;
    Value(std::nullptr_t) {}
    Value(const QString& s) : v_(s) {}
    Value(QString&& s) : v_(std::move(s)) {}
    Value(const char* s) : v_(QString::fromUtf8(s)) {}
    Value(QLatin1StringView s) : v_(QString(s)) {}
    Value(int i) : v_(qint64(i)) {}
    Value(qint64 i) : v_(i) {}
    Value(long i) : v_(qint64(i)) {}
    Value(double d) : v_(d) {}
    Value(bool b) : v_(b) {}
    Value(Timestamp t) : v_(t) {}
    Value(const QByteArray& b) : v_(b) {}
    Value(const ValueList& list) : v_(std::make_shared<const ValueList>(list)) {}

    Kind kind() const { return Kind(v_.index()); }
    bool isNull() const { return kind() == Kind::Null; }
    bool isNumeric() const { return kind() == Kind::Int || kind() == Kind::Double || kind() == Kind::Bool; }

    // Typed reads; a value of another kind gives the fallback (numbers convert among themselves).
    QString toString() const;
    qint64 toInt() const;
    double toDouble() const;
    bool toBool() const;
    std::optional<Timestamp> toTimestamp() const;
    QByteArray toByteArray() const;
    const ValueList& toList() const;
    std::optional<double> toOptionalDouble() const;

    const QString* stringPointer() const { return std::get_if<QString>(&v_); }

    // Exact equality: same kind and same content (Int 1 and Double 1.0 differ here).
    friend bool operator==(const Value& a, const Value& b);

    // A readable form for messages and test output.
    QString debugString() const;

private:
    std::variant<std::monostate, QString, qint64, double, bool, Timestamp, QByteArray,
                 std::shared_ptr<const ValueList>>
        v_;
};

} // namespace store
