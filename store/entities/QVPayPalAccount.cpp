/*
 * Describes the account entity, finds or creates accounts by ID, and keeps their sort indexes
 * gapless. Listing the accounts is not a pure read: it sorts them and writes positions from 0
 * upwards back into them. Creating an account goes through the same listing, so it renumbers the
 * others too. Credentials are not stored on the entity; they come from a replaceable lookup or,
 * without one, from the account manager.
 */
#include "store/entities/QVPayPalAccount.h"
#include "store/entities/QVEntities.h"

#include "platform/MainThread.h"

#include "store/credentials/QVAccountManager.h"

#include "store/entities/QVPayPalCurrencyAmount.h"
#include "store/entities/QVPayPalTransaction.h"

#include <algorithm>

using store::AttributeType;
using store::DeleteRule;

namespace {

// A function-local static is built on first use, so it does not depend on the initialization order
// of other source files.
QVPayPalAccount::CredentialsLookup& credentialsLookup()
{
    static QVPayPalAccount::CredentialsLookup lookup;
    return lookup;
}

const QString& kExampleDatabaseAccountID = kQVExampleDatabaseAccountID;

} // namespace

// The cascade rules make the balances and transactions go with their account when it is deleted.
// Transactions name account as their inverse; balances name none.
void QVPayPalAccount::describe(store::EntityBuilder& e)
{
    e.attribute(QStringLiteral("uniqueID"), AttributeType::String, {.indexed = true})
        .attribute(QStringLiteral("name"), AttributeType::String)
        .attribute(QStringLiteral("index"), AttributeType::Int64)
        .attribute(QStringLiteral("palID"), AttributeType::String)
        .attribute(QStringLiteral("apiUsername"), AttributeType::String)
        .attribute(QStringLiteral("primaryBalanceCurrencyID"), AttributeType::String)
        .attribute(QStringLiteral("lastUpdateOfPrimBalance"), AttributeType::Date)
        .toMany(QStringLiteral("balances"), QStringLiteral("QVPayPalCurrencyAmount"), QString(), DeleteRule::Cascade)
        .toMany(QStringLiteral("transactions"), QStringLiteral("QVPayPalTransaction"), QStringLiteral("account"),
                DeleteRule::Cascade);
}

std::vector<std::shared_ptr<QVPayPalCurrencyAmount>> QVPayPalAccount::balances() const
{
    return toMany<QVPayPalCurrencyAmount>(u"balances");
}

void QVPayPalAccount::addBalancesObject(const std::shared_ptr<QVPayPalCurrencyAmount>& balance)
{
    addToMany(u"balances", balance);
}

void QVPayPalAccount::removeBalancesObject(const std::shared_ptr<QVPayPalCurrencyAmount>& balance)
{
    removeToMany(u"balances", balance);
}

std::vector<std::shared_ptr<QVPayPalTransaction>> QVPayPalAccount::transactions() const
{
    return toMany<QVPayPalTransaction>(u"transactions");
}

std::optional<QVariantMap> QVPayPalAccount::credentials() const
{
    const QString id = uniqueID();
    // Checked before either source, so an account without an ID and the example database's account
    // have no credentials even with a lookup installed.
    if (id.isEmpty() || id == kExampleDatabaseAccountID)
        return std::nullopt;
    // An installed lookup replaces the account manager entirely; its answer is returned even when
    // it holds nothing.
    if (credentialsLookup())
        return credentialsLookup()(id);
    return QVAccountManager::sharedQVAccountManager().paypalAPICredentialsForUniqueID(id);
}

// The lookup is one static shared by all accounts. Passing an empty function goes back to the
// account manager.
void QVPayPalAccount::setCredentialsLookup(CredentialsLookup lookup)
{
    QV_ASSERT_MAIN_THREAD();
    credentialsLookup() = std::move(lookup);
}

store::FetchRequest QVPayPalAccount::fetchRequest()
{
    return store::FetchRequest(QString::fromLatin1(entityName));
}

store::FetchRequest QVPayPalAccount::fetchRequestSorted(bool sorted)
{
    store::FetchRequest request = fetchRequest();
    if (sorted)
        request.sortDescriptors.push_back({QStringLiteral("index"), true});
    return request;
}

// Returns the stored account or inserts one with this ID. Errors from the predicate, the fetches
// and the insertion are passed on, so the caller has to check the result.
store::Result<std::shared_ptr<QVPayPalAccount>> QVPayPalAccount::accountWithUniqueID(
    const QString& uniqueID, store::ManagedObjectContext& context)
{
    auto predicate = store::Predicate::fromFormat(u"uniqueID == %@", {store::Value(uniqueID)});
    if (!predicate)
        return predicate.error();
    store::FetchRequest request = fetchRequest();
    request.predicate = predicate.value();
    request.limit = 1;
    auto found = context.fetch<QVPayPalAccount>(request);
    if (!found)
        return found.error();
    if (!found.value().empty())
        return found.value().front();

    auto account = context.insertNewObject<QVPayPalAccount>();
    if (!account)
        return store::StoreError{QStringLiteral("could not insert an account")};
    account->setUniqueID(uniqueID);
    // The new account has no index yet, so the renumbering places it last.
    auto all = allAccountsInManagedObjectContext(&context);
    if (!all)
        return all.error();
    // The count includes the account just inserted: with three accounts before, size is 4 and the
    // new index is 3.
    account->setIndex(qint64(all.value().size()) - 1);
    return account;
}

// Accounts with an index come first in ascending order, then those without one, and all are
// renumbered. A null context gives an empty list, not an error.
store::Result<std::vector<std::shared_ptr<QVPayPalAccount>>> QVPayPalAccount::allAccountsInManagedObjectContext(
    store::ManagedObjectContext* context)
{
    if (!context)
        return std::vector<std::shared_ptr<QVPayPalAccount>>();
    // Fetched in store order and sorted here: the store would put accounts without an index first.
    auto fetched = context->fetch<QVPayPalAccount>(fetchRequest());
    if (!fetched)
        return fetched.error();
    std::vector<std::shared_ptr<QVPayPalAccount>> accounts = std::move(fetched.value());
    std::vector<std::pair<std::optional<qint64>, std::shared_ptr<QVPayPalAccount>>> keyed;
    keyed.reserve(accounts.size());
    // The index is read while the pointer is still in place, as emplace_back moves it only when
    // building the pair.
    for (auto& account : accounts)
        keyed.emplace_back(account->index(), std::move(account));
    // Indexes none, 2, 0 sort as 0, 2, none. Two accounts without an index compare as equal, so
    // the stable sort leaves them in fetch order.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        if (a.first && b.first)
            return *a.first < *b.first;
        return a.first.has_value() && !b.first.has_value();
    });
    accounts.clear();
    for (auto& entry : keyed)
        accounts.push_back(std::move(entry.second));
    updateSortIndexOfAccounts(accounts);
    return accounts;
}

// Numbers the accounts by their place in the list, whatever index they had, so the caller must
// pass them in the wanted order.
void QVPayPalAccount::updateSortIndexOfAccounts(const std::vector<std::shared_ptr<QVPayPalAccount>>& accounts)
{
    QV_ASSERT_MAIN_THREAD();
    qint64 position = 0;
    for (const auto& account : accounts) {
        if (account)
            account->setIndex(position);
        // A null entry still uses up a position: a list of account, null, account gets the indexes
        // 0 and 2.
        ++position;
    }
}
