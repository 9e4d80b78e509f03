/*
 * Turns a note into compact JSON and back, with no note and unreadable bytes both decoding to
 * nullopt.
 */
#include "store/entities/QVAttributedText.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

QByteArray encodeAttributedText(const std::optional<QVAttributedText>& text)
{
    if (!text)
        return {};
    QJsonObject object{{QStringLiteral("string"), text->string}};
    // Left out for a plain note; decoding turns the absent key back into an empty html.
    if (!text->html.isEmpty())
        object.insert(QStringLiteral("html"), text->html);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<QVAttributedText> decodeAttributedText(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue string = object.value(QStringLiteral("string"));
    const QJsonValue html = object.value(QStringLiteral("html"));
    // The plain text is required and html may be absent, but a JSON null or a number there rejects
    // the whole note.
    if (!string.isString() || !(html.isUndefined() || html.isString()))
        return std::nullopt;
    return QVAttributedText{string.toString(), html.toString()};
}
