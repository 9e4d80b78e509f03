#pragma once
// The one predicate the transaction list fetches with: the source-list selection (accounts OR smart
// folders), the filter bar, and unless internal transactions are shown, the rule that hides
// suppressed and internal ones.

#include "store/predicate/Predicate.h"

#include <optional>

namespace app::transactions {

// additionalInfo.isSuppressed != TRUE AND NOT (the internal-transaction predicate)
const store::Predicate& hiddenTransactionsPredicate();

// AND of what exists of: selection (OR of account and smart-folder predicates), filter, hidden rule.
// With nothing at all, an AND of nothing (every transaction).
store::Predicate composeFetchPredicate(const std::optional<store::Predicate>& accountPredicate,
                                       const std::optional<store::Predicate>& smartFolderPredicate,
                                       const std::optional<store::Predicate>& filterPredicate,
                                       bool showInternalTransactions);

// "account.uniqueID IN %@" with the IDs; none for no IDs.
std::optional<store::Predicate> accountPredicateForIDs(const QStringList& uniqueIDs);

// The text of the window title: "<name> - no transactions" / "1 transaction" / "%lu transactions".
QString mainWindowTitle(const QString& bundleName, qsizetype count);

} // namespace app::transactions
