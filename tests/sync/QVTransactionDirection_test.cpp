// The direction rule over every type and status the rule names, amounts at its edges, inversion by
// the parent's status and the account's PayPal ID.
#include "store/entities/QVTransactionDirection.h"

#include <gtest/gtest.h>

using namespace qv::direction;

namespace {

// One row of the table. The name goes into the failure message, because the rows run in one loop
// and a bare mismatch would not say which of them broke.
struct Case {
    const char* name;
    DirectionInputs in;
    std::optional<QString> parentStatus; // what the store holds for the parent ID
    QString expected;
};

const QString kPal = QStringLiteral("PALSELF");
const QString kOther = QStringLiteral("PALOTHER");

// Builds inputs that only the type, status and amount can decide: the receiver, payer and parent
// IDs are left unset. The account's own ID is already there, so a row brings the ID rules into
// play just by setting receiverID or payerID to kPal. With the defaults, payment(5) is incoming
// and payment(-5) outgoing, by sign alone.
DirectionInputs payment(double gross, QString type = QStringLiteral("Payment"), QString status = QStringLiteral("Completed"))
{
    DirectionInputs in;
    in.transactionType = std::move(type);
    in.paymentStatus = std::move(status);
    in.gross = gross;
    in.accountPalID = kPal;
    return in;
}

// Takes the inputs by value and returns the changed copy, so calls nest: with(with(payment(5),
// received), paid) carries both IDs, and child can be added around either of them.
DirectionInputs with(DirectionInputs in, const std::function<void(DirectionInputs&)>& change)
{
    change(in);
    return in;
}

} // namespace

TEST(TransactionDirection, FirstRuleThatAppliesDecides)
{
    const auto received = [](DirectionInputs& in) { in.receiverID = kPal; };
    const auto paid = [](DirectionInputs& in) { in.payerID = kPal; };
    const auto child = [](DirectionInputs& in) { in.parentTransactionID = QStringLiteral("PARENT"); };
    // Several rows satisfy two rules at once, and these pin the order. Denied at -20 would be
    // outgoing by its sign but the status wins; a Bill of 0 is neutral because the amount is
    // looked at before the type Bill; a payment of -5 with the account as receiver is incoming
    // although its sign says outgoing. A row moved to inputs that only one rule matches would
    // still pass but would no longer guard the order.
    std::vector<Case> cases = {
        // Rule 1: subscription bookkeeping, whatever the amount.
        {"subscription cancellation", payment(10, QStringLiteral("Subscription Cancellation")), {}, kNeutral},
        {"subscription creation", payment(-10, QStringLiteral("Subscription Creation")), {}, kNeutral},
        {"subscription completion", payment(10, QStringLiteral("Subscription Completion")), {}, kNeutral},
        {"subscription payment counts", payment(10, QStringLiteral("Subscription Payment")), {}, kIncoming},
        // Rule 2: statuses, compared exactly.
        {"removed", payment(10, QStringLiteral("Payment"), QStringLiteral("removed")), {}, kNeutral},
        {"Removed", payment(10, QStringLiteral("Payment"), QStringLiteral("Removed")), {}, kNeutral},
        {"Denied at -20", payment(-20, QStringLiteral("Payment"), QStringLiteral("Denied")), {}, kNeutral},
        {"Canceled", payment(10, QStringLiteral("Payment"), QStringLiteral("Canceled")), {}, kNeutral},
        {"DENIED is another status", payment(10, QStringLiteral("Payment"), QStringLiteral("DENIED")), {}, kIncoming},
        {"Cancelled is another status", payment(-10, QStringLiteral("Payment"), QStringLiteral("Cancelled")), {}, kOutgoing},
        // Rules 3 and 4: no amount, or less than half a cent.
        {"no amount", with(payment(0), [](DirectionInputs& in) { in.gross.reset(); }), {}, kNeutral},
        {"0.004", payment(0.004), {}, kNeutral},
        {"-0.0049", payment(-0.0049), {}, kNeutral},
        {"-0.005 goes on", payment(-0.005), {}, kOutgoing},
        {"0.005 goes on", payment(0.005), {}, kIncoming},
        // Rule 5.
        {"Bill", payment(-30, QStringLiteral("Bill")), {}, kBill},
        {"neutral before bill", payment(0, QStringLiteral("Bill")), {}, kNeutral},
        // Rules 7 and 8: the account's own ID.
        {"received, negative gross", with(payment(-5), received), {}, kIncoming},
        {"paid, positive gross", with(payment(5), paid), {}, kOutgoing},
        {"receiver before payer", with(with(payment(5), received), paid), {}, kIncoming},
        // Rule 6: the parent's status turns it round.
        {"received, parent Partially Refunded", with(with(payment(5), received), child), QStringLiteral("Partially Refunded"), kOutgoing},
        {"received, parent Partially-Refunded", with(with(payment(5), received), child), QStringLiteral("Partially-Refunded"), kOutgoing},
        {"received, parent Refunded", with(with(payment(5), received), child), QStringLiteral("Refunded"), kOutgoing},
        {"paid, parent Reversed", with(with(payment(5), paid), child), QStringLiteral("Reversed"), kIncoming},
        {"prefix is enough", with(with(payment(5), paid), child), QStringLiteral("Refunded (partly)"), kIncoming},
        {"parent Completed", with(with(payment(5), received), child), QStringLiteral("Completed"), kIncoming},
        {"parent not stored", with(with(payment(5), received), child), std::nullopt, kIncoming},
        {"lower-case status does not invert", with(with(payment(5), received), child), QStringLiteral("refunded"), kIncoming},
        // Rule 9: the sign, never inverted.
        {"nobody's, -5", payment(-5), {}, kOutgoing},
        {"nobody's, 5", payment(5), {}, kIncoming},
        {"nobody's under a refunded parent", with(payment(-5), child), QStringLiteral("Refunded"), kOutgoing},
        {"other account's IDs", with(payment(-5), [](DirectionInputs& in) { in.receiverID = kOther; in.payerID = kOther; }), {}, kOutgoing},
        // An account whose balance never came has no ID and matches nobody, not even empty IDs.
        {"no PayPal ID, empty receiver", with(payment(-5), [](DirectionInputs& in) { in.accountPalID.clear(); }), {}, kOutgoing},
    };
    for (const Case& c : cases) {
        // Counts how often the rule asks for the parent's status. The callback stands in for the
        // store, and std::nullopt from it means that the parent is not stored.
        int lookups = 0;
        const QString direction = directionFor(c.in, [&](const QString& parentID) {
            ++lookups;
            EXPECT_EQ(parentID, QStringLiteral("PARENT")) << c.name;
            return c.parentStatus;
        });
        EXPECT_EQ(direction, c.expected) << c.name;
        // At most one lookup, not exactly one: a row with a parent ID may be decided without
        // asking, as when the sign decides and nothing is inverted.
        EXPECT_LE(lookups, 1) << c.name;
        // Without a parent ID there is nothing to look up, so the callback must not run at all.
        if (c.in.parentTransactionID.isEmpty()) {
            EXPECT_EQ(lookups, 0) << c.name;
        }
    }
}

TEST(TransactionDirection, ParentStatusesThatInvert)
{
    // Both spellings of the partial refund count, with a hyphen and with a space.
    for (const char* status : {"Partially-Refunded", "Partially Refunded", "Refunded", "Reversed"})
        EXPECT_TRUE(parentStatusInvertsDirection(QString::fromLatin1(status))) << status;
    // The match is case-sensitive and starts at the first character: " Refunded" fails on its
    // leading space and "refunded" on its case. "Canceled_Reversal" speaks of a reversal but does
    // not begin with one of the accepted words.
    for (const char* status : {"", "Completed", "Pending", "refunded", " Refunded", "Canceled_Reversal"})
        EXPECT_FALSE(parentStatusInvertsDirection(QString::fromLatin1(status))) << status;
}
