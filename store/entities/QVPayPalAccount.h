#pragma once
// One PayPal account of the store, identified by uniqueID and ordered in the source list by index.
// Its API credentials live only in the keychain under the same uniqueID. Main thread only.

#include "store/entities/QVEntitySupport.h"
#include "store/persistence/FetchRequest.h"
#include "store/persistence/ManagedObjectContext.h"

#include <QtCore/QVariantMap>

class QVPayPalCurrencyAmount;
class QVPayPalTransaction;

class QVPayPalAccount : public store::ManagedObject {
public:
    static constexpr const char* entityName = "QVPayPalAccount";
    static void describe(store::EntityBuilder& e);

    QV_STRING_ATTRIBUTE(uniqueID, setUniqueID, "uniqueID")
    QV_STRING_ATTRIBUTE(name, setName, "name")
    std::optional<qint64> index() const { return intValue(u"index"); }
    void setIndex(std::optional<qint64> value) { setValue(u"index", qv::entity::integer(value)); }
    QV_STRING_ATTRIBUTE(palID, setPalID, "palID")
    QV_STRING_ATTRIBUTE(apiUsername, setApiUsername, "apiUsername")
    QV_STRING_ATTRIBUTE(primaryBalanceCurrencyID, setPrimaryBalanceCurrencyID, "primaryBalanceCurrencyID")
    QV_DATE_ATTRIBUTE(lastUpdateOfPrimBalance, setLastUpdateOfPrimBalance, "lastUpdateOfPrimBalance")
    std::vector<std::shared_ptr<QVPayPalCurrencyAmount>> balances() const;
    void addBalancesObject(const std::shared_ptr<QVPayPalCurrencyAmount>& balance);
    void removeBalancesObject(const std::shared_ptr<QVPayPalCurrencyAmount>& balance);
    std::vector<std::shared_ptr<QVPayPalTransaction>> transactions() const;

    // The account's credential dictionary from the keychain (the account manager); nothing for the
    // example database's account or when the keychain has none. Tests install a look-up of their own.
    std::optional<QVariantMap> credentials() const;
    using CredentialsLookup = std::function<std::optional<QVariantMap>(const QString& uniqueID)>;
    static void setCredentialsLookup(CredentialsLookup lookup);

    static store::FetchRequest fetchRequest();
    // Sorted by index ascending when asked (records without an index first, as the store sorts).
    static store::FetchRequest fetchRequestSorted(bool sorted);

    // The account with this ID. When there is none, a new one is inserted with the ID and placed
    // last. A failed look-up is returned as the error and inserts nothing.
    static store::Result<std::shared_ptr<QVPayPalAccount>> accountWithUniqueID(const QString& uniqueID,
                                                                              store::ManagedObjectContext& context);
    // All accounts by index, renumbered 0, 1, 2 ... in that order; an account without an index
    // sorts after those with one (ties keep store order). Nothing without a context.
    static store::Result<std::vector<std::shared_ptr<QVPayPalAccount>>> allAccountsInManagedObjectContext(
        store::ManagedObjectContext* context);
    // index = position in the list, from 0.
    static void updateSortIndexOfAccounts(const std::vector<std::shared_ptr<QVPayPalAccount>>& accounts);
};
