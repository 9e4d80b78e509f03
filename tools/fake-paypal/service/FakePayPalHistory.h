#pragma once
// A generated history for the fake PayPal service: accounts with credentials, balances and
// transactions of every kind the program meets (payments both ways, refunds and reversals linked to
// their payment, mass payments, currency conversions, bills, authorizations, subscriptions,
// withdrawals) in several currencies and statuses. The same options give the same history.

#include "tools/fake-paypal/service/FakePayPalData.h"

namespace fakepaypal {

struct FakeHistoryOptions {
    quint32 seed = 1;
    int accounts = 1;
    int transactionsPerAccount = 250;
    // The newest transaction is at most this old; the oldest about `days` before it.
    qint64 newestMicroseconds = 0; // 0: now, rounded down to the hour
    int days = 365;
};

// The credentials of the generated account at `index` (0-based), to type into the program.
FakePayPalAccount fakeHistoryAccount(const FakeHistoryOptions& options, int index);

// The account's PayPal e-mail address (its receiver address in the history).
QString fakeHistoryAccountEmail(const FakePayPalAccount& account);

// Every account with its transactions, oldest transaction first.
QList<FakePayPalAccount> generateFakeHistory(const FakeHistoryOptions& options);

// About `count` more transactions of the account between the two times (microseconds), e.g. what
// arrived since a download; refunds may refer to the account's earlier payments. Appended to it.
void appendFakeTransactions(FakePayPalAccount& account, quint32 seed, int count, qint64 oldest, qint64 newest);

// About `count` more transactions of the account, all dated within the one second that starts at
// `second` (microseconds), as a mass payment or a busy shop makes them; with a searchClass, every
// one of them is found under that TransactionClass only. Appended to it; how many were added.
int appendFakeTransactionsInOneSecond(FakePayPalAccount& account, quint32 seed, int count, qint64 second,
                                      const QString& searchClass = QString());

} // namespace fakepaypal
