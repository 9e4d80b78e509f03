#include "store/moneyreceivers/MoneyReceiversFile.h"

#include "platform/PrivateFiles.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

namespace qv::moneyreceivers {

namespace {

const QByteArray kMagic = QByteArrayLiteral("QuorvelMoneyReceivers");
constexpr int kVersion = 1;

} // namespace

QByteArray encode(const QList<Entry>& entries)
{
    QJsonArray array;
    for (const Entry& entry : entries)
        array.append(QJsonObject{{QStringLiteral("name"), entry.first}, {QStringLiteral("email"), entry.second}});
    const QByteArray body = QJsonDocument(array).toJson(QJsonDocument::Compact);
    return kMagic + ' ' + QByteArray::number(kVersion) + '\n' + "sha256 "
        + QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex() + '\n' + body;
}

DecodeResult decode(const QByteArray& bytes)
{
    const qsizetype firstEnd = bytes.indexOf('\n');
    const qsizetype secondEnd = firstEnd < 0 ? -1 : bytes.indexOf('\n', firstEnd + 1);
    if (secondEnd < 0)
        return {std::nullopt, QStringLiteral("not a money-receiver file")};
    const QList<QByteArray> head = bytes.left(firstEnd).split(' ');
    if (head.size() != 2 || head[0] != kMagic)
        return {std::nullopt, QStringLiteral("not a money-receiver file")};
    bool numeric = false;
    const int version = head[1].toInt(&numeric);
    if (!numeric || version < 1)
        return {std::nullopt, QStringLiteral("not a money-receiver file")};
    if (version > kVersion)
        return {std::nullopt, QStringLiteral("format version %1 is newer than this program knows").arg(version)};
    const QByteArray sumLine = bytes.mid(firstEnd + 1, secondEnd - firstEnd - 1);
    const QByteArray body = bytes.mid(secondEnd + 1);
    if (!sumLine.startsWith("sha256 ")
        || sumLine.mid(7) != QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex())
        return {std::nullopt, QStringLiteral("the checksum does not match")};
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isArray())
        return {std::nullopt, QStringLiteral("the list is not readable")};
    QList<Entry> entries;
    for (const QJsonValue& value : document.array()) {
        const QJsonObject object = value.toObject();
        const QJsonValue name = object.value(QStringLiteral("name"));
        const QJsonValue email = object.value(QStringLiteral("email"));
        if (!value.isObject() || object.size() != 2 || !name.isString() || !email.isString())
            return {std::nullopt, QStringLiteral("an entry is not a name and an e-mail address")};
        entries.append({name.toString(), email.toString()});
    }
    return {std::move(entries), QString()};
}

bool writeOwnerOnlyFileAtomically(const QString& path, const QByteArray& bytes, QString* error)
{
    return platform::writePrivateFile(path, bytes, error);
}

} // namespace qv::moneyreceivers
