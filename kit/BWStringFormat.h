#pragma once
// Fills a message format with a list of values, exactly once: the finished text is never scanned
// again, so a "%" inside an argument (a file name, an error text) appears as it is.
//
// Conversions: "%@" (a value's text: a string unchanged, a number in decimal, a list or dictionary
// in description form), "%d"/"%i" (32-bit signed), "%ld"/"%lld" (64-bit signed), "%u"/"%lu"/"%llu"
// (unsigned), "%x"/"%lx", "%f" (with an optional precision), "%s", "%c" and "%%"; flags "0" and
// "-" and a width ("%06lu"). An unknown conversion is copied literally; a missing argument shows
// as "(null)".

#include <QtCore/QString>
#include <QtCore/QVariant>
#include <QtCore/QVariantList>

#include <type_traits>

namespace bw {

QString stringWithFormat(const QString& format, const QVariantList& arguments);

// The "%@" text of a value.
QString descriptionOfValue(const QVariant& value);

// Turns any argument of a variadic caller into the QVariant the formatter reads.
template <class T> QVariant formatArgument(const T& value)
{
    if constexpr (std::is_same_v<T, bool>)
        return QVariant(value);
    else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>)
        return QVariant(qlonglong(value));
    else if constexpr (std::is_integral_v<T>)
        return QVariant(qulonglong(value));
    else if constexpr (std::is_floating_point_v<T>)
        return QVariant(double(value));
    else if constexpr (std::is_convertible_v<T, const char*>)
        return QVariant(QString::fromUtf8(static_cast<const char*>(value)));
    else if constexpr (std::is_same_v<T, QVariant>)
        return value;
    else
        return QVariant::fromValue(value);
}

template <class... Args> QString stringWithFormat(const QString& format, const Args&... args)
{
    return stringWithFormat(format, QVariantList{formatArgument(args)...});
}

} // namespace bw
