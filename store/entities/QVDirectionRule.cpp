/*
 * Decides the direction by a chain of tests in which the first match wins, so a denied bill is
 * neutral and a match on the account's side outranks the amount's sign.
 */
#include "store/entities/QVDirectionRule.h"

#include <cmath>

namespace qv::direction {

QString directionFor(const DirectionInputs& in)
{
    const QString& type = in.transactionType;
    if (type == u"Subscription Cancellation" || type == u"Subscription Creation" || type == u"Subscription Completion")
        return kNeutral;
    const QString& status = in.paymentStatus;
    if (status == u"removed" || status == u"Removed" || status == u"Denied" || status == u"Canceled")
        return kNeutral;
    // NaN needs its own test because comparing it with 0.005 gives false. An amount of 0.004 is
    // neutral, 0.01 is not.
    if (!in.grossAmount || std::isnan(*in.grossAmount) || std::fabs(*in.grossAmount) < 0.005)
        return kNeutral;
    if (type == u"Bill")
        return kBill;
    bool inverted = false;
    if (in.parentPaymentStatus) {
        const QString& parent = *in.parentPaymentStatus;
        inverted = parent.startsWith(u"Partially-Refunded") || parent.startsWith(u"Partially Refunded") ||
                   parent.startsWith(u"Refunded") || parent.startsWith(u"Reversed");
    }
    // No palID yet (balance never fetched): only the sign can decide.
    if (!in.accountPalID.isEmpty()) {
        // Tested before the payer, so an account on both sides counts as receiver. With a refunded
        // parent, money received is outgoing.
        if (in.receiverID == in.accountPalID)
            return inverted ? kOutgoing : kIncoming;
        if (in.payerID == in.accountPalID)
            return inverted ? kIncoming : kOutgoing;
    }
    // Also reached when the account matches neither party; the parent's status has no effect here.
    return *in.grossAmount < 0 ? kOutgoing : kIncoming;
}

} // namespace qv::direction
