/*
 * Finds the direction of a transaction through a chain of early returns, in which the order of the
 * tests is the rule. States that do not count come first, then bills, then the account's role as
 * receiver or payer, and last the sign of the gross amount. The rule works on plain values and a
 * callback, so it needs no store itself; directionInputs gathers the values and
 * directionForTransaction supplies a callback that queries the context.
 */
#include "store/entities/QVTransactionDirection.h"

#include "store/entities/QVPayPalAccount.h"
#include "store/entities/QVPayPalCurrencyAmount.h"
#include "store/entities/QVPayPalPayer.h"
#include "store/entities/QVPayPalReceiver.h"
#include "store/entities/QVPayPalTransaction.h"

#include "platform/Log.h"

#include <cmath>

namespace qv::direction {

bool parentStatusInvertsDirection(const QString& status)
{
    // Matches by prefix and letter case, so further text after the state does not matter. The
    // partial forms need their own entries because they do not start with "Refunded".
    for (const char* prefix : {"Partially-Refunded", "Partially Refunded", "Refunded", "Reversed"}) {
        if (status.startsWith(QLatin1String(prefix)))
            return true;
    }
    return false;
}

QString directionFor(const DirectionInputs& in, const ParentStatusLookup& parentStatus)
{
    const QString& type = in.transactionType;
    if (type == QLatin1String("Subscription Cancellation") || type == QLatin1String("Subscription Creation")
        || type == QLatin1String("Subscription Completion"))
        return kNeutral;
    const QString& status = in.paymentStatus;
    if (status == QLatin1String("removed") || status == QLatin1String("Removed") || status == QLatin1String("Denied")
        || status == QLatin1String("Canceled"))
        return kNeutral;
    // This comes before the bill test, so a bill without a usable amount is neutral too.
    if (!in.gross || std::isnan(*in.gross))
        return kNeutral;
    // Less than half a cent counts as zero: 0.004 is neutral, -0.01 goes on.
    if (std::fabs(*in.gross) < 0.005)
        return kNeutral;
    if (type == QLatin1String("Bill"))
        return kBill;

    // Inversion takes effect just where the account is matched below; the fallback to the sign
    // ignores it. With a "Refunded" parent, a child the account received is outgoing.
    bool inverted = false;
    if (!in.parentTransactionID.isEmpty() && parentStatus) {
        const std::optional<QString> parent = parentStatus(in.parentTransactionID);
        inverted = parent && parentStatusInvertsDirection(*parent);
    }
    // An account whose balance was never fetched has no PayPal ID and matches nobody.
    if (!in.accountPalID.isEmpty()) {
        // The receiver is tested first, so it decides when both IDs are the account's.
        if (in.receiverID == in.accountPalID)
            return inverted ? kOutgoing : kIncoming;
        if (in.payerID == in.accountPalID)
            return inverted ? kIncoming : kOutgoing;
    }
    return *in.gross < 0 ? kOutgoing : kIncoming;
}

DirectionInputs directionInputs(const QVPayPalTransaction& transaction)
{
    // A missing sub-object leaves its default, no gross or an empty ID. An empty ID cannot match,
    // since the rule compares IDs only when the account has one.
    DirectionInputs in;
    in.transactionType = transaction.transactionType();
    in.paymentStatus = transaction.paymentStatus();
    if (const auto gross = transaction.grossAmount())
        in.gross = gross->amount();
    in.parentTransactionID = transaction.parentTransactionID();
    if (const auto receiver = transaction.receiver())
        in.receiverID = receiver->receiverID();
    if (const auto payer = transaction.payer())
        in.payerID = payer->payerID();
    if (const auto account = transaction.account())
        in.accountPalID = account->palID();
    return in;
}

QString directionForTransaction(const QVPayPalTransaction& transaction, store::ManagedObjectContext& context)
{
    // Capturing the context by reference is enough, as the callback is used only while
    // directionFor runs.
    return directionFor(directionInputs(transaction), [&context](const QString& parentID) -> std::optional<QString> {
        auto predicate = store::Predicate::fromFormat(u"transactionID == %@", {store::Value(parentID)});
        if (!predicate)
            return std::nullopt;
        store::FetchRequest request(QString::fromLatin1(QVPayPalTransaction::entityName), predicate.value());
        request.limit = 1;
        auto found = context.fetch<QVPayPalTransaction>(request);
        if (!found) {
            // A failed lookup is logged and then treated like an unknown parent: the direction is
            // not inverted.
            platform::logError(QStringLiteral("could not look up parent transaction %1: %2")
                                   .arg(parentID, found.error().message));
            return std::nullopt;
        }
        if (found.value().empty())
            return std::nullopt;
        return found.value().front()->paymentStatus();
    });
}

} // namespace qv::direction
