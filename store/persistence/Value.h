#pragma once
// Values held by managed objects and by predicate constants.
//
// A Timestamp is a point in time in microseconds since 1970-01-01 00:00:00 UTC: dates in the store
// keep microseconds, which QDateTime (milliseconds) would lose.

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>

#include <atomic>
#include <compare>
#include <memory>
#include <optional>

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
    enum class Kind : quint8 { Null, String, Int, Double, Bool, Date, Binary, List };

    Value() = default;
    Value(std::nullptr_t) {}
    Value(const QString& s) : Value(QString(s)) {}
    Value(QString&& s);
    Value(const char* s) : Value(QString::fromUtf8(s)) {}
    Value(QLatin1StringView s) : Value(QString(s)) {}
    Value(int i) : kind_(Kind::Int) { payload_.integer = i; }
    Value(qint64 i) : kind_(Kind::Int) { payload_.integer = i; }
    Value(long i) : kind_(Kind::Int) { payload_.integer = i; }
    Value(double d) : kind_(Kind::Double) { payload_.real = d; }
    Value(bool b) : kind_(Kind::Bool) { payload_.flag = b; }
    Value(Timestamp t) : kind_(Kind::Date) { payload_.integer = t.microseconds; }
    Value(const QByteArray& b);
    Value(const ValueList& list);

    // Texts, bytes and lists are shared among copies (their count is atomic: other threads may copy
    // the values of objects they read).
    Value(const Value& other) noexcept : kind_(other.kind_), payload_(other.payload_)
    {
        if (isShared())
            payload_.shared->refs.fetch_add(1, std::memory_order_relaxed);
    }
    Value(Value&& other) noexcept : kind_(other.kind_), payload_(other.payload_) { other.kind_ = Kind::Null; }
    Value& operator=(const Value& other) noexcept
    {
        Value copy(other);
        swap(copy);
        return *this;
    }
    Value& operator=(Value&& other) noexcept
    {
        Value taken(std::move(other));
        swap(taken);
        return *this;
    }
    ~Value()
    {
        if (isShared())
            release();
    }
    void swap(Value& other) noexcept
    {
        std::swap(kind_, other.kind_);
        std::swap(payload_, other.payload_);
    }

    Kind kind() const { return kind_; }
    bool isNull() const { return kind_ == Kind::Null; }
    bool isNumeric() const { return kind_ == Kind::Int || kind_ == Kind::Double || kind_ == Kind::Bool; }

    // Typed reads; a value of another kind gives the fallback (numbers convert among themselves).
    QString toString() const;
    qint64 toInt() const;
    double toDouble() const;
    bool toBool() const;
    std::optional<Timestamp> toTimestamp() const;
    QByteArray toByteArray() const;
    const ValueList& toList() const;
    std::optional<double> toOptionalDouble() const;

    // Valid while this value (or a copy sharing its text) lives.
    const QString* stringPointer() const;

    // Exact equality: same kind and same content (Int 1 and Double 1.0 differ here).
    friend bool operator==(const Value& a, const Value& b);

    // A readable form for messages and test output.
    QString debugString() const;

private:
    struct Shared {
        std::atomic<int> refs{1};
    };
    struct SharedText;
    struct SharedBytes;
    struct SharedList;

    bool isShared() const { return kind_ == Kind::String || kind_ == Kind::Binary || kind_ == Kind::List; }
    void release() noexcept;

    // Sixteen bytes: the objects of a large store hold millions of values.
    Kind kind_ = Kind::Null;
    union Payload {
        qint64 integer; // Int, and Date in microseconds
        double real;
        bool flag;
        Shared* shared; // String, Binary, List
    } payload_{0};
};

static_assert(sizeof(Value) == 16);

} // namespace store
