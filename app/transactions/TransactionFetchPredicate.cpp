/*
 * Builds the conditions for fetching transactions and the window title that reports their count.
 * composeFetchPredicate collects the parts that exist and joins them with AND, so each further
 * part narrows the list. The functions keep no state apart from the hiding rule, which is built
 * once.
 */
#include "app/transactions/TransactionFetchPredicate.h"

#include "store/entities/QVPayPalTransaction.h"

#include <QtCore/QCoreApplication>

namespace app::transactions {

const store::Predicate& hiddenTransactionsPredicate()
{
    // Built at the first call and shared afterwards, so callers get a reference that stays valid.
    static const store::Predicate hidden = store::Predicate::andPredicate(
        {store::Predicate::fromFormat(u"additionalInfo.isSuppressed != TRUE").value(),
         store::Predicate::notPredicate(QVPayPalTransaction::onTheFlyIsInternalPredicate())});
    return hidden;
}

store::Predicate composeFetchPredicate(const std::optional<store::Predicate>& accountPredicate,
                                       const std::optional<store::Predicate>& smartFolderPredicate,
                                       const std::optional<store::Predicate>& filterPredicate,
                                       bool showInternalTransactions)
{
    std::vector<store::Predicate> parts;
    // Selecting accounts and smart folders together widens the list: accounts A, folder F and
    // filter T give (A OR F) AND T, before the hiding rule.
    if (accountPredicate && smartFolderPredicate)
        parts.push_back(store::Predicate::orPredicate({*accountPredicate, *smartFolderPredicate}));
    else if (accountPredicate)
        parts.push_back(*accountPredicate);
    else if (smartFolderPredicate)
        parts.push_back(*smartFolderPredicate);
    if (filterPredicate)
        parts.push_back(*filterPredicate);
    if (!showInternalTransactions)
        parts.push_back(hiddenTransactionsPredicate());
    return store::Predicate::andPredicate(std::move(parts));
}

std::optional<store::Predicate> accountPredicateForIDs(const QStringList& uniqueIDs)
{
    // No IDs means no account condition, not a condition that matches nothing.
    if (uniqueIDs.isEmpty())
        return std::nullopt;
    store::ValueList ids;
    for (const QString& id : uniqueIDs)
        ids << store::Value(id);
    return store::Predicate::fromFormat(u"account.uniqueID IN %@", {store::Value(ids)}).value();
}

QString mainWindowTitle(const QString& bundleName, qsizetype count)
{
    QString countText;
    if (count == 0)
        countText = QCoreApplication::translate("TransactionList", "no transactions");
    else if (count == 1)
        countText = QCoreApplication::translate("TransactionList", "1 transaction");
    else
        countText = QCoreApplication::translate("TransactionList", "%1 transactions").arg(count);
    // Both texts are filled in by one arg call, so a "%2" inside the name is left as it is.
    return QStringLiteral("%1 - %2").arg(bundleName, countText);
}

} // namespace app::transactions
