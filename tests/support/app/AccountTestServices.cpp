/*
 * Keeps a store file in a temporary folder and gives a test one long-lived context over it, with
 * helpers that write through that context and read back. The add helpers save at once and throw
 * std::runtime_error on failure, as the constructor does when the store can't be opened.
 * storedAccounts opens the same path a second time, so it sees what reached the file and not what
 * is merely pending in the working context. A failed read comes back as an empty list or -1
 * instead of an exception.
 */
#include "tests/support/app/AccountTestServices.h"

#include "app/smartfolders/DefaultSmartFolders.h"
#include "store/credentials/QVAccountManager.h"
#include "store/entities/QVPayPalAccount.h"
#include "store/entities/QVPayPalTransaction.h"
#include "store/entities/QVSmartFolder.h"
#include "store/entities/QuorvelModel.h"
#include "store/persistence/PersistentStore.h"

#include <QtCore/QTimer>
#include <QtCore/QUuid>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <stdexcept>

namespace testsupport {

AccountTestServices::AccountTestServices(bool makeCurrent) : m_current(makeCurrent)
{
    path = dir.filePath(QStringLiteral("Quorvel.data"));
    auto opened = store::PersistentStore::open(path, qv::quorvelModel());
    if (!opened)
        throw std::runtime_error(opened.error().message.toStdString());
    persistentStore = opened.value();
    context = std::make_unique<store::ManagedObjectContext>(persistentStore);
    if (m_current)
        app::AccountServices::setCurrent(this);
}

AccountTestServices::~AccountTestServices()
{
    // Cleared only while this object is still the current one, so that a services object made
    // current later keeps its place.
    if (m_current && app::AccountServices::current() == this)
        app::AccountServices::setCurrent(nullptr);
}

bool AccountTestServices::save()
{
    // Counted before the attempt, so a failed save counts too. addAccount and addTransaction save
    // on the context directly and leave this counter alone.
    ++saves;
    return bool(context->save());
}

QString AccountTestServices::exampleDatabasePath() const
{
    return dir.filePath(QStringLiteral("QuorvelExampleDatabase.data"));
}

void AccountTestServices::createDefaultSmartFolders()
{
    ++smartFolderCreations;
    app::smartfolders::DefaultSmartFolders::createDefaultSmartFolders(*context);
}

std::shared_ptr<QVPayPalAccount> AccountTestServices::addAccount(const QString& name, const QString& uniqueID)
{
    auto account = QVPayPalAccount::accountWithUniqueID(
        uniqueID.isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() : uniqueID, *context);
    if (!account)
        throw std::runtime_error(account.error().message.toStdString());
    account.value()->setName(name);
    if (!context->save())
        throw std::runtime_error("save failed");
    return account.value();
}

std::shared_ptr<QVPayPalTransaction> AccountTestServices::addTransaction(const std::shared_ptr<QVPayPalAccount>& account,
                                                                         const QString& transactionID)
{
    auto transaction = QVPayPalTransaction::transactionWithPaypalTransactionID(transactionID, *context);
    if (!transaction)
        throw std::runtime_error(transaction.error().message.toStdString());
    transaction.value()->setAccount(account);
    if (!context->save())
        throw std::runtime_error("save failed");
    return transaction.value();
}

std::vector<std::shared_ptr<QVPayPalAccount>> AccountTestServices::storedAccounts()
{
    // The old context goes before the store it was built on. The new pair is kept in members so
    // that the context behind the returned accounts lives until the next call; after a failed open
    // both stay null.
    m_readContext.reset();
    m_readStore.reset();
    auto opened = store::PersistentStore::open(path, qv::quorvelModel());
    if (!opened)
        return {};
    m_readStore = opened.value();
    m_readContext = std::make_unique<store::ManagedObjectContext>(m_readStore);
    auto fetched = m_readContext->fetch<QVPayPalAccount>(QVPayPalAccount::fetchRequestSorted(true));
    return fetched ? fetched.value() : std::vector<std::shared_ptr<QVPayPalAccount>>();
}

QStringList AccountTestServices::storedAccountNames()
{
    QStringList names;
    for (const auto& account : storedAccounts())
        names.append(account->name());
    return names;
}

int AccountTestServices::smartFolderCount()
{
    auto counted = context->count(store::FetchRequest(QString::fromLatin1(QVSmartFolder::entityName)));
    // -1 marks a failed count, which a test can then tell from a store with 0 folders.
    return counted ? int(counted.value()) : -1;
}

QVariantMap plausibleCredentials()
{
    return {{kQVAccountUsernameKey, QStringLiteral("shop_api1.example.com")},
            {kQVAccountPasswordKey, QStringLiteral("ABCDEFGH123456")},
            {kQVAccountSignatureKey, QStringLiteral("AFcWxV21C7fd0v3bYYYRCpSSRl31A-ZCRzvd3mrAhqZmHcJ9aGjq1pqv")},
            {kQVAccountIsSandboxKey, false}};
}

void whenModalShows(std::function<void(QWidget*)> action)
{
    // Has to be called before the panel's exec(): that call blocks the caller, and its nested
    // event loop is what fires the zero timer.
    QTimer::singleShot(0, [action = std::move(action)] {
        QWidget* modal = QApplication::activeModalWidget();
        action(modal);
    });
}

} // namespace testsupport
