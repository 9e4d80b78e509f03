#pragma once
// A store of made-up transactions for window tests, screenshots and benchmarks: two accounts with
// balances, transactions with payer, address, two items and three amounts, a few smart folders,
// and some awkward records (no payer, no date, no amount, long, right-to-left and combining texts).

#include <QtCore/QString>

namespace store {
class ManagedObjectContext;
}

namespace qv::testing {

struct GeneratedStoreOptions {
    int transactions = 200;
    // Every n-th transaction has a note ("note <n>"); 0: none.
    int noteEvery = 7;
    // Adds the awkward records.
    bool awkwardRecords = true;
    // Adds the smart folders "Big payments" (gross > 100), "Pending" and "last 30 Days".
    bool smartFolders = true;
    // Payment dates go back from this moment, one every 37 minutes (microseconds since 1970).
    qint64 newestDate = 0; // 0: now
};

// The accounts' uniqueIDs.
inline const QString kGeneratedMainAccountID = QStringLiteral("generated-main");
inline const QString kGeneratedSecondAccountID = QStringLiteral("generated-eu");

// Fills the context and saves it. Transactions alternate between the two accounts. Returns an
// error message, empty on success.
QString fillGeneratedStore(store::ManagedObjectContext& context, const GeneratedStoreOptions& options = {});

// Creates the store file at the path (replacing one) and fills it.
QString writeGeneratedStore(const QString& path, const GeneratedStoreOptions& options = {});

// The transaction ID of the n-th generated transaction.
QString generatedTransactionID(int n);

} // namespace qv::testing
