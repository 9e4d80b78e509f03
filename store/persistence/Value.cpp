/*
 * Converts timestamps to and from ISO text and implements the larger operations of a tagged value.
 * Texts, bytes and lists live in heap blocks that copies share by count: a constructor makes a
 * block holding one reference, and release() frees it with the last one. Reads test kind_ before
 * touching the payload, because the union does not know which of its members is live.
 */
#include "store/persistence/Value.h"

#include <QtCore/QDateTime>
#include <QtCore/QTimeZone>

#include <chrono>
#include <cmath>

namespace store {

Timestamp Timestamp::fromSecondsSinceEpoch(double seconds)
{
    // Rounds to the nearest microsecond, since truncation would turn a product just below a whole
    // number into the one before it.
    return Timestamp{qint64(std::llround(seconds * 1e6))};
}

Timestamp Timestamp::now()
{
    return Timestamp{std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::system_clock::now().time_since_epoch()).count()};
}

QString Timestamp::toIsoString() const
{
    qint64 secs = microseconds / 1000000;
    qint64 frac = microseconds % 1000000;
    // Division truncates toward zero, so a time before 1970 can leave a negative remainder.
    // Borrowing a second makes it positive: -1 microsecond gives secs 0 and frac -1, then secs -1
    // and frac 999999, printed as 1969-12-31T23:59:59.999999Z.
    if (frac < 0) {
        frac += 1000000;
        secs -= 1;
    }
    QDateTime dt = QDateTime::fromSecsSinceEpoch(secs, QTimeZone::utc());
    return dt.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QLatin1Char('.')
           + QStringLiteral("%1").arg(frac, 6, 10, QLatin1Char('0')) + QLatin1Char('Z');
}

std::optional<Timestamp> Timestamp::fromIsoString(QStringView text)
{
    // yyyy-MM-ddTHH:mm:ss[.ffffff](Z|+hh:mm|-hh:mm)
    if (text.size() < 20)
        return std::nullopt;
    QDateTime base = QDateTime::fromString(text.left(19).toString(), QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    if (!base.isValid())
        return std::nullopt;
    // The text was parsed as local time; this keeps its clock reading and declares it UTC.
    base.setTimeZone(QTimeZone::utc());
    qsizetype i = 19;
    qint64 frac = 0;
    if (i < text.size() && text[i] == QLatin1Char('.')) {
        ++i;
        int digits = 0;
        while (i < text.size() && text[i].isDigit() && digits < 6) {
            frac = frac * 10 + text[i].digitValue();
            ++i;
            ++digits;
        }
        if (digits == 0)
            return std::nullopt;
        // Scales to microseconds: ".5" reads 5 with one digit and is multiplied by ten five times,
        // giving 500000. A seventh digit stays in the zone text and is refused there.
        for (int d = digits; d < 6; ++d)
            frac *= 10;
    }
    qint64 offsetSecs = 0;
    QStringView zone = text.mid(i);
    if (zone == QLatin1String("Z")) {
    } else if (zone.size() == 6 && (zone[0] == QLatin1Char('+') || zone[0] == QLatin1Char('-'))
               && zone[3] == QLatin1Char(':')) {
        bool okH = false, okM = false;
        int h = zone.mid(1, 2).toInt(&okH);
        int m = zone.mid(4, 2).toInt(&okM);
        if (!okH || !okM)
            return std::nullopt;
        // A zone ahead of UTC shows a later clock, so the offset is subtracted below: 12:00 at
        // +02:00 gives 7200 seconds and ends as 10:00 UTC.
        offsetSecs = (h * 3600 + m * 60) * (zone[0] == QLatin1Char('-') ? -1 : 1);
    } else {
        return std::nullopt;
    }
    return Timestamp{(base.toSecsSinceEpoch() - offsetSecs) * 1000000 + frac};
}

struct Value::SharedText : Shared {
    QString text;
};
struct Value::SharedBytes : Shared {
    QByteArray bytes;
};
struct Value::SharedList : Shared {
    ValueList list;
};

Value::Value(QString&& s) : kind_(Kind::String)
{
    auto* shared = new SharedText;
    shared->text = std::move(s);
    payload_.shared = shared;
}

Value::Value(const QByteArray& b) : kind_(Kind::Binary)
{
    auto* shared = new SharedBytes;
    shared->bytes = b;
    payload_.shared = shared;
}

Value::Value(const ValueList& list) : kind_(Kind::List)
{
    auto* shared = new SharedList;
    shared->list = list;
    payload_.shared = shared;
}

void Value::release() noexcept
{
    // fetch_sub returns the count before the subtraction, so just the holder that saw 1 deletes.
    // Shared has no virtual destructor, hence the cast by kind_; a new shared kind needs a case
    // here and in isShared().
    Shared* shared = payload_.shared;
    if (shared->refs.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    switch (kind_) {
    case Kind::String: delete static_cast<SharedText*>(shared); break;
    case Kind::Binary: delete static_cast<SharedBytes*>(shared); break;
    case Kind::List: delete static_cast<SharedList*>(shared); break;
    default: break;
    }
}

const QString* Value::stringPointer() const
{
    return kind_ == Kind::String ? &static_cast<const SharedText*>(payload_.shared)->text : nullptr;
}

QString Value::toString() const
{
    switch (kind_) {
    case Kind::String: return *stringPointer();
    case Kind::Int: return QString::number(payload_.integer);
    // Seventeen significant digits are enough to read the same double back, at the price of 0.1
    // printing as 0.10000000000000001.
    case Kind::Double: return QString::number(payload_.real, 'g', 17);
    case Kind::Bool: return payload_.flag ? QStringLiteral("1") : QStringLiteral("0");
    case Kind::Date: return Timestamp{payload_.integer}.toIsoString();
    default: return QString();
    }
}

qint64 Value::toInt() const
{
    switch (kind_) {
    case Kind::Int: return payload_.integer;
    // Drops the fraction toward zero: 2.9 gives 2 and -2.9 gives -2.
    case Kind::Double: return qint64(payload_.real);
    case Kind::Bool: return payload_.flag ? 1 : 0;
    default: return 0;
    }
}

double Value::toDouble() const
{
    switch (kind_) {
    case Kind::Int: return double(payload_.integer);
    case Kind::Double: return payload_.real;
    case Kind::Bool: return payload_.flag ? 1.0 : 0.0;
    default: return 0.0;
    }
}

std::optional<double> Value::toOptionalDouble() const
{
    if (!isNumeric())
        return std::nullopt;
    return toDouble();
}

bool Value::toBool() const
{
    // Text gives false even when it is "1", because it does not count as numeric.
    return isNumeric() && toDouble() != 0.0;
}

std::optional<Timestamp> Value::toTimestamp() const
{
    if (kind_ == Kind::Date)
        return Timestamp{payload_.integer};
    return std::nullopt;
}

QByteArray Value::toByteArray() const
{
    if (kind_ == Kind::Binary)
        return static_cast<const SharedBytes*>(payload_.shared)->bytes;
    return QByteArray();
}

const ValueList& Value::toList() const
{
    // Lets other kinds return a reference too, to a list that outlives the call.
    static const ValueList empty;
    if (kind_ == Kind::List)
        return static_cast<const SharedList*>(payload_.shared)->list;
    return empty;
}

bool operator==(const Value& a, const Value& b)
{
    if (a.kind_ != b.kind_)
        return false;
    switch (a.kind_) {
    case Value::Kind::Null: return true;
    case Value::Kind::String:
        // Copies share one block, so equal addresses settle it without comparing characters.
        return a.payload_.shared == b.payload_.shared || *a.stringPointer() == *b.stringPointer();
    case Value::Kind::Int:
    case Value::Kind::Date: return a.payload_.integer == b.payload_.integer;
    // NaN differs from itself here, while 0.0 equals -0.0.
    case Value::Kind::Double: return a.payload_.real == b.payload_.real;
    case Value::Kind::Bool: return a.payload_.flag == b.payload_.flag;
    case Value::Kind::Binary: return a.toByteArray() == b.toByteArray();
    case Value::Kind::List: return a.toList() == b.toList();
    }
    return false;
}

QString Value::debugString() const
{
    switch (kind()) {
    case Kind::Null: return QStringLiteral("nil");
    // Quotes inside the text are not escaped, so this form is for reading, not for parsing back.
    case Kind::String: return QLatin1Char('"') + toString() + QLatin1Char('"');
    case Kind::Bool: return toBool() ? QStringLiteral("YES") : QStringLiteral("NO");
    case Kind::Binary: return QStringLiteral("<%1 bytes>").arg(toByteArray().size());
    case Kind::List: {
        QStringList parts;
        for (const Value& v : toList())
            parts << v.debugString();
        return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
    }
    default: return toString();
    }
}

} // namespace store
