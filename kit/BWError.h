#pragma once
// An error value: a domain, a code and a message for the user (with optional extra information).

#include <QtCore/QString>
#include <QtCore/QVariantMap>

struct BWError {
    QString domain;
    qint64 code = 0;
    QString localizedDescription;
    QVariantMap userInfo;

    bool operator==(const BWError&) const = default;
};

inline const QString kBWKitErrorDomain = QStringLiteral("com.brasswick.error.bwkit");

namespace bw::error {

// The kit error: domain "com.brasswick.error.bwkit", code 0, the message as description.
// The message must be present (a null QString goes to the assertion handler).
BWError bw_errorWithLocalizedDescription(const QString& message);

} // namespace bw::error
