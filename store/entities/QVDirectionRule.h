#pragma once
// Whether money came in, went out, was a bill or does not count, decided from plain values of a
// transaction (what the store or a migration source gives). Texts are compared exactly.

#include <QtCore/QString>

#include <optional>

namespace qv::direction {

inline const QString kIncoming = QStringLiteral("incoming");
inline const QString kOutgoing = QStringLiteral("outgoing");
inline const QString kNeutral = QStringLiteral("neutral");
inline const QString kBill = QStringLiteral("bill");

struct DirectionInputs {
    QString transactionType;
    QString paymentStatus;
    std::optional<double> grossAmount; // nothing: no amount object or no value in it
    // The stored parent's paymentStatus; nothing when there is no parent ID or no stored parent.
    std::optional<QString> parentPaymentStatus;
    QString receiverID;
    QString payerID;
    QString accountPalID; // empty when the account's balance was never fetched
};

QString directionFor(const DirectionInputs& in);

} // namespace qv::direction
