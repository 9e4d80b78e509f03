/*
 * Builds error records and envelopes and carries them through QVariantMap archives. An envelope
 * encodes its own two texts and hands each record to QVError::encode(). Decoding goes the same way
 * back and is all or nothing: a value of the wrong type yields nullopt, not a partly filled
 * object. The lookups then read the records in their stored order and judge them by code or by
 * level.
 */
#include "sync/QVError.h"

#include <QtCore/QVariantList>

namespace {

// A keyed value that must be a string when present; false when it is something else.
bool decodeString(const QVariantMap& archive, const char* key, QString* out)
{
    // A missing key and an invalid value both give a null string and count as success, which is
    // how a value left out by encodeString comes back.
    const auto it = archive.constFind(QLatin1String(key));
    if (it == archive.constEnd() || !it->isValid()) {
        *out = QString();
        return true;
    }
    // The stored type itself is tested because toString() would convert a number: an integer 10002
    // under "code" is refused, not read as "10002".
    if (it->typeId() != QMetaType::QString)
        return false;
    *out = it->toString();
    return true;
}

void encodeString(QVariantMap& archive, const char* key, const QString& value)
{
    // Only null is left out. An empty, non-null string is written, so the difference between
    // absent and empty survives a round trip.
    if (!value.isNull())
        archive.insert(QLatin1String(key), value);
}

} // namespace

QVError::QVError(QString code, QString message, QString level)
    : m_code(std::move(code)), m_message(std::move(message)), m_level(std::move(level))
{
}

QVError QVError::errorWithCode(const QString& code, const QString& message, const QString& level)
{
    return QVError(code, message, level);
}

QVariantMap QVError::encode() const
{
    QVariantMap archive;
    encodeString(archive, "code", m_code);
    encodeString(archive, "message", m_message);
    encodeString(archive, "level", m_level);
    return archive;
}

std::optional<QVError> QVError::decode(const QVariantMap& archive)
{
    QVError error;
    if (!decodeString(archive, "code", &error.m_code) || !decodeString(archive, "message", &error.m_message)
        || !decodeString(archive, "level", &error.m_level))
        return std::nullopt;
    return error;
}

QVErrorEnvelope::QVErrorEnvelope(QString source, QString operation)
    : m_source(std::move(source)), m_operation(std::move(operation))
{
}

QVErrorEnvelope::QVErrorEnvelope(const QString& message, const QString& source, const QString& operation)
    : m_source(source), m_operation(operation)
{
    // A message given this way has no code, so the code is null and encode() leaves it out.
    m_errors.emplace_back(QString(), message, QLatin1String(kQVErrorLevelWarning));
}

QVErrorEnvelope QVErrorEnvelope::errorEnvelopeWithPayPalErrors(const QList<std::shared_ptr<PayPalErrorType>>& errors,
                                                               const QString& operation)
{
    QVErrorEnvelope envelope(QLatin1String(kQVErrorSourcePayPal), operation);
    // An upper bound: null entries are skipped below, so three pointers with one null give two
    // records.
    envelope.m_errors.reserve(std::size_t(errors.size()));
    for (const auto& error : errors) {
        if (error)
            envelope.m_errors.emplace_back(error->errorCode(), error->longMessage(), QLatin1String(kQVErrorLevelWarning));
    }
    return envelope;
}

QVErrorEnvelope QVErrorEnvelope::errorEnvelopeWithMessage(const QString& message, const QString& source,
                                                          const QString& operation)
{
    return QVErrorEnvelope(message, source, operation);
}

QVariantMap QVErrorEnvelope::encode() const
{
    QVariantMap archive;
    encodeString(archive, "source", m_source);
    encodeString(archive, "operation", m_operation);
    QVariantList errors;
    errors.reserve(qsizetype(m_errors.size()));
    for (const QVError& error : m_errors)
        errors.append(error.encode());
    // Written even when the list is empty; decode() also accepts an archive without the key and
    // then yields no records.
    archive.insert(QStringLiteral("errors"), errors);
    return archive;
}

std::optional<QVErrorEnvelope> QVErrorEnvelope::decode(const QVariantMap& archive)
{
    QVErrorEnvelope envelope;
    if (!decodeString(archive, "source", &envelope.m_source)
        || !decodeString(archive, "operation", &envelope.m_operation))
        return std::nullopt;
    const QVariant errors = archive.value(QStringLiteral("errors"));
    if (errors.isValid()) {
        if (errors.typeId() != QMetaType::QVariantList)
            return std::nullopt;
        for (const QVariant& item : errors.toList()) {
            if (item.typeId() != QMetaType::QVariantMap)
                return std::nullopt;
            // One bad record refuses the whole envelope, including the records already decoded.
            std::optional<QVError> error = QVError::decode(item.toMap());
            if (!error)
                return std::nullopt;
            envelope.m_errors.push_back(std::move(*error));
        }
    }
    return envelope;
}

bool QVErrorEnvelope::hasErrorWithCode(const QString& code) const
{
    for (const QVError& error : m_errors) {
        // QString compares null and empty as equal, so an empty code finds a record that has none.
        if (error.code() == code)
            return true;
    }
    return false;
}

std::optional<QVError> QVErrorEnvelope::firstError() const
{
    for (const QVError& error : m_errors) {
        if (error.level() == QLatin1String(kQVErrorLevelWarning))
            return error;
    }
    return std::nullopt;
}

bool QVErrorEnvelope::isError() const
{
    for (const QVError& error : m_errors) {
        if (error.level() != QLatin1String(kQVErrorLevelWarning))
            return false;
    }
    return true;
}
