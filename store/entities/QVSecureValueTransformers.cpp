/*
 * Converts stored bytes to predicates, attributed notes and string lists, and back again. Each
 * kind has a typed pair of functions that do the work and a QVariant pair that checks the type and
 * then calls them. Reading accepts only the expected shape: bytes that don't fit are logged and
 * give no value, while empty bytes give no value without a log entry. The writing side has to
 * produce what the reading side accepts.
 */
#include "store/entities/QVSecureValueTransformers.h"

#include "platform/Log.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QStringDecoder>

namespace {

void logRejected(const char* what, const QString& why)
{
    platform::logError(QStringLiteral("A stored %1 was not decoded: %2").arg(QLatin1String(what), why));
}

} // namespace

// Goes from bytes to UTF-8 text to a parsed predicate, and a failure at either step gives nullopt.
std::optional<store::Predicate> QVPredicateFromDataTransformer::predicateFromData(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8);
    // The explicit QString matters: the decoder does its work during this conversion, so with auto
    // the hasError check below would run before anything was decoded.
    const QString text = decoder(bytes);
    if (decoder.hasError()) {
        logRejected("predicate", QStringLiteral("not UTF-8 text"));
        return std::nullopt;
    }
    auto parsed = store::Predicate::parse(text);
    if (!parsed) {
        logRejected("predicate", parsed.error().message);
        return std::nullopt;
    }
    return parsed.value();
}

// No predicate becomes empty bytes, which predicateFromData reads back as no predicate.
QByteArray QVPredicateFromDataTransformer::dataFromPredicate(const std::optional<store::Predicate>& predicate)
{
    return predicate ? predicate->toString().toUtf8() : QByteArray();
}

QVariant QVPredicateFromDataTransformer::transformedValue(const QVariant& value) const
{
    // The type has to match exactly. A QString is turned away, not converted, and gives an invalid
    // QVariant.
    if (value.typeId() != QMetaType::QByteArray)
        return {};
    auto predicate = predicateFromData(value.toByteArray());
    return predicate ? QVariant::fromValue(*predicate) : QVariant();
}

QVariant QVPredicateFromDataTransformer::reverseTransformedValue(const QVariant& value) const
{
    if (value.metaType() != QMetaType::fromType<store::Predicate>())
        return {};
    return dataFromPredicate(value.value<store::Predicate>());
}

std::optional<QVAttributedText> QVAttributedStringFromDataTransformer::attributedTextFromData(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        logRejected("note", QStringLiteral("not an attributed text"));
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    const QJsonValue string = object.value(QStringLiteral("string"));
    const QJsonValue html = object.value(QStringLiteral("html"));
    // Counting the keys rejects unknown ones. {"string":"a"} expects 1 and has 1, but
    // {"string":"a","color":"b"} also expects 1 and has 2, so it is refused.
    const qsizetype expectedKeys = html.isUndefined() ? 1 : 2;
    if (!string.isString() || !(html.isUndefined() || html.isString()) || object.size() != expectedKeys) {
        logRejected("note", QStringLiteral("an attributed text holds something else"));
        return std::nullopt;
    }
    // With no html key, toString on the undefined value gives an empty string, so plain notes pass
    // through here as well.
    return QVAttributedText{string.toString(), html.toString()};
}

QByteArray QVAttributedStringFromDataTransformer::dataFromAttributedText(const std::optional<QVAttributedText>& text)
{
    return encodeAttributedText(text);
}

QVariant QVAttributedStringFromDataTransformer::transformedValue(const QVariant& value) const
{
    if (value.typeId() != QMetaType::QByteArray)
        return {};
    auto text = attributedTextFromData(value.toByteArray());
    return text ? QVariant::fromValue(*text) : QVariant();
}

QVariant QVAttributedStringFromDataTransformer::reverseTransformedValue(const QVariant& value) const
{
    // Only a QVariant holding exactly QVAttributedText is encoded; plain text gives an invalid
    // result.
    if (value.metaType() != QMetaType::fromType<QVAttributedText>())
        return {};
    return dataFromAttributedText(value.value<QVAttributedText>());
}

std::optional<QStringList> QVSecureUnarchiveFromDataTransformer::stringListFromData(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    // An empty array passes and gives an empty list, which is not the same as the nullopt for
    // empty bytes.
    if (error.error != QJsonParseError::NoError || !document.isArray()) {
        logRejected("list of values", QStringLiteral("not a list"));
        return std::nullopt;
    }
    QStringList list;
    for (const QJsonValue& value : document.array()) {
        // One element that is not text rejects the whole list, so callers don't receive a
        // shortened one.
        if (!value.isString()) {
            logRejected("list of values", QStringLiteral("an element is not a text"));
            return std::nullopt;
        }
        list << value.toString();
    }
    return list;
}

QByteArray QVSecureUnarchiveFromDataTransformer::dataFromStringList(const QStringList& list)
{
    // An empty list is written as [], not as empty bytes, so it reads back as an empty list.
    return QJsonDocument(QJsonArray::fromStringList(list)).toJson(QJsonDocument::Compact);
}

QVariant QVSecureUnarchiveFromDataTransformer::transformedValue(const QVariant& value) const
{
    if (value.typeId() != QMetaType::QByteArray)
        return {};
    auto list = stringListFromData(value.toByteArray());
    // The variant holds a QStringList, the very type that reverseTransformedValue asks for, so a
    // value can make the round trip.
    return list ? QVariant(*list) : QVariant();
}

QVariant QVSecureUnarchiveFromDataTransformer::reverseTransformedValue(const QVariant& value) const
{
    if (value.typeId() != QMetaType::QStringList)
        return {};
    return dataFromStringList(value.toStringList());
}
