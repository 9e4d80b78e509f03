#pragma once
// Error records that a PayPal operation keeps about a refused call. They are diagnostics attached
// to the operation; the download logic judges PayPal's answer itself.

#include "soap/paypal_types/PayPalDataTypes.h"

#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include <optional>
#include <vector>

// One error: PayPal's code and long message, or a message of our own.
class QVError {
public:
    QVError() = default;
    QVError(QString code, QString message, QString level);
    static QVError errorWithCode(const QString& code, const QString& message, const QString& level);

    // Keyed archive ("code", "message", "level"; absent values are not written). Decoding refuses
    // a value that is not a string.
    QVariantMap encode() const;
    static std::optional<QVError> decode(const QVariantMap& archive);
    static constexpr bool supportsSecureCoding() { return true; }

    const QString& code() const { return m_code; } // null when the error has no code
    const QString& message() const { return m_message; }
    const QString& level() const { return m_level; }
    void setCode(const QString& code) { m_code = code; }
    void setMessage(const QString& message) { m_message = message; }
    void setLevel(const QString& level) { m_level = level; }

    bool operator==(const QVError&) const = default;

private:
    QString m_code;
    QString m_message;
    QString m_level;
};

// The level of every record this program makes.
inline constexpr const char* kQVErrorLevelWarning = "warning";
// The source of errors taken from a PayPal answer.
inline constexpr const char* kQVErrorSourcePayPal = "PayPal";

// The errors of one source, received by one operation.
class QVErrorEnvelope {
public:
    QVErrorEnvelope() = default;
    QVErrorEnvelope(QString source, QString operation);
    QVErrorEnvelope(const QString& message, const QString& source, const QString& operation);

    // Source "PayPal", one "warning" record per error: code = ErrorCode, message = LongMessage.
    static QVErrorEnvelope errorEnvelopeWithPayPalErrors(const QList<std::shared_ptr<PayPalErrorType>>& errors,
                                                         const QString& operation);
    static QVErrorEnvelope errorEnvelopeWithMessage(const QString& message, const QString& source,
                                                    const QString& operation);

    QVariantMap encode() const;
    static std::optional<QVErrorEnvelope> decode(const QVariantMap& archive);
    static constexpr bool supportsSecureCoding() { return true; }

    bool hasErrorWithCode(const QString& code) const;
    // The first record whose level is "warning".
    std::optional<QVError> firstError() const;
    bool hasError() const { return firstError().has_value(); }
    // True when every record is a "warning" (also for an envelope without records).
    bool isError() const;

    const QString& source() const { return m_source; }
    const QString& operation() const { return m_operation; }
    const std::vector<QVError>& errors() const { return m_errors; }
    void setSource(const QString& source) { m_source = source; }
    void setOperation(const QString& operation) { m_operation = operation; }
    void setErrors(std::vector<QVError> errors) { m_errors = std::move(errors); }

    bool operator==(const QVErrorEnvelope&) const = default;

private:
    QString m_source;
    QString m_operation;
    std::vector<QVError> m_errors;
};
