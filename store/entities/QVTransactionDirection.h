#pragma once
// Whether money came in, went out, was a bill or does not count: the rule behind the amount colours,
// the status icons and the quick-info sums. The transaction factory applies it after every search
// result and detail record; the store's migration applies it to old stores.

#include <QtCore/QString>

#include <functional>
#include <optional>

class QVPayPalTransaction;
namespace store {
class ManagedObjectContext;
}

namespace qv::direction {

inline const QString kIncoming = QStringLiteral("incoming");
inline const QString kOutgoing = QStringLiteral("outgoing");
inline const QString kNeutral = QStringLiteral("neutral");
inline const QString kBill = QStringLiteral("bill");

// The values the rule reads; the parent's status is asked for only when the rule gets that far.
struct DirectionInputs {
    QString transactionType;
    QString paymentStatus;
    std::optional<double> gross; // none: no amount record or no value in it
    QString parentTransactionID;
    QString receiverID;
    QString payerID;
    QString accountPalID; // empty: the account's balance was never fetched
};
// The status of the stored transaction with that ID; none when there is no such transaction.
using ParentStatusLookup = std::function<std::optional<QString>(const QString& parentTransactionID)>;

QString directionFor(const DirectionInputs& inputs, const ParentStatusLookup& parentStatus);

// A parent in one of these states turns the direction of its child round.
bool parentStatusInvertsDirection(const QString& status);

// The rule over a stored transaction; the parent is looked up in the context.
DirectionInputs directionInputs(const QVPayPalTransaction& transaction);
QString directionForTransaction(const QVPayPalTransaction& transaction, store::ManagedObjectContext& context);

} // namespace qv::direction
