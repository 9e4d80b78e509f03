#include "store/persistence/Value.h"

#include <QtCore/QDateTime>
#include <QtCore/QTimeZone>

#include <chrono>
#include <cmath>

namespace store {

Timestamp Timestamp::fromSecondsSinceEpoch(double seconds)
{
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
        offsetSecs = (h * 3600 + m * 60) * (zone[0] == QLatin1Char('-') ? -1 : 1);
    } else {
        return std::nullopt;
    }
    return Timestamp{(base.toSecsSinceEpoch() - offsetSecs) * 1000000 + frac};
}

QString Value::toString() const
{
    switch (kind()) {
    case Kind::String: return std::get<QString>(v_);
    case Kind::Int: return QString::number(std::get<qint64>(v_));
    case Kind::Double: return QString::number(std::get<double>(v_), 'g', 17);
    case Kind::Bool: return std::get<bool>(v_) ? QStringLiteral("1") : QStringLiteral("0");
    case Kind::Date: return std::get<Timestamp>(v_).toIsoString();
    default: return QString();
    }
}

qint64 Value::toInt() const
{
    switch (kind()) {
    case Kind::Int: return std::get<qint64>(v_);
    case Kind::Double: return qint64(std::get<double>(v_));
    case Kind::Bool: return std::get<bool>(v_) ? 1 : 0;
    default: return 0;
    }
}

double Value::toDouble() const
{
    switch (kind()) {
    case Kind::Int: return double(std::get<qint64>(v_));
    case Kind::Double: return std::get<double>(v_);
    case Kind::Bool: return std::get<bool>(v_) ? 1.0 : 0.0;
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
    return isNumeric() && toDouble() != 0.0;
}

std::optional<Timestamp> Value::toTimestamp() const
{
    if (kind() == Kind::Date)
        return std::get<Timestamp>(v_);
    return std::nullopt;
}

QByteArray Value::toByteArray() const
{
    if (kind() == Kind::Binary)
        return std::get<QByteArray>(v_);
    return QByteArray();
}

const ValueList& Value::toList() const
{
    static const ValueList empty;
    if (kind() == Kind::List)
        return *std::get<std::shared_ptr<const ValueList>>(v_);
    return empty;
}

bool operator==(const Value& a, const Value& b)
{
    if (a.kind() != b.kind())
        return false;
    if (a.kind() == Value::Kind::List)
        return a.toList() == b.toList();
    return a.v_ == b.v_;
}

QString Value::debugString() const
{
    switch (kind()) {
    case Kind::Null: return QStringLiteral("nil");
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
