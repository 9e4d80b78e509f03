/*
 * Builds the surroundings of a sheet test and answers the windows' requests. The SheetFixture
 * constructor opens the store, starts the fake service and installs the recording services and
 * scripted alerts process-wide; the destructor uninstalls both. addAccount() and addTransaction()
 * enter the same record in the fake service and in the object context, so that a window and the
 * service's answers agree. Accounts come first, because a transaction finds its service user
 * through the account's credentials. Neither method saves the context.
 */
#include "tests/support/app/SheetTestSupport.h"

#include "platform/Bundle.h"
#include "soap/BWPayPalConnector.h"
#include "store/entities/QuorvelModel.h"
#include "store/persistence/PersistentStore.h"
#include "sync/QVPayPalConnectorConnection.h"

namespace sheettest {

// The counter rises before the attempt, so it includes failed saves and calls made without a
// context.
bool RecordingServices::save()
{
    ++saves;
    return m_context && m_context->save();
}

void RecordingServices::updateTransactionsForAccount(const std::shared_ptr<QVPayPalAccount>& account,
                                                     store::Timestamp startDate, std::optional<store::Timestamp> endDate)
{
    // Nothing is downloaded; the request is only noted. A null account is recorded with an empty
    // ID.
    downloads.push_back({account ? account->uniqueID() : QString(), startDate, endDate});
}

// Each call builds a new connection that really talks to apiURL, using the credentials and
// time-out set at that moment.
std::shared_ptr<QVPayPalConnection> RecordingServices::connectionForAccount(const QString& accountUniqueID)
{
    auto connector = std::make_shared<BWPayPalConnector>(apiURL, 56);
    // An unknown account gives an empty list, and value() then returns empty strings, so the
    // caller still gets a connection, with blank credentials.
    const QStringList identity = credentials.value(accountUniqueID);
    connector->setUsername(identity.value(0));
    connector->setPassword(identity.value(1));
    connector->setSignature(identity.value(2));
    connector->setTimeoutIntervalForRequest(timeoutSeconds);
    return std::make_shared<QVPayPalConnectorConnection>(connector);
}

SheetFixture::SheetFixture()
{
    platform::Bundle::setResourceFolderForTests(QStringLiteral(QUORVEL_SOURCE_DIR "/resources"));
    auto opened = store::PersistentStore::open(dir.filePath(QStringLiteral("Quorvel.data")), qv::quorvelModel());
    // If the store does not open, the context stays null. The add methods dereference it, so a
    // test should check it first.
    if (opened)
        context = std::make_unique<store::ManagedObjectContext>(opened.value());
    services.m_context = context.get();
    // Started before its URL is read and handed to the services.
    paypal.start();
    services.apiURL = paypal.apiURL();
    QVSheetServices::setCurrent(&services);
    m_previousAlerts = platform::AlertRunner::install(alerts);
}

SheetFixture::~SheetFixture()
{
    // Both installations are undone here, while the members they refer to still exist.
    platform::AlertRunner::install(m_previousAlerts);
    QVSheetServices::setCurrent(nullptr);
}

std::shared_ptr<QVPayPalAccount> SheetFixture::addAccount(const QString& uniqueID, const QString& name,
                                                          const QString& username, const QString& currency)
{
    // The credentials derive from the user name: "shop" gets "pw-shop" and "sig-shop". The same
    // three values go to the service and to services.credentials, so connectionForAccount() logs
    // in with what the service knows.
    testsupport::FakePayPalAccount fake;
    fake.username = username;
    fake.password = QStringLiteral("pw-") + username;
    fake.signature = QStringLiteral("sig-") + username;
    fake.palID = QStringLiteral("PAL") + uniqueID;
    fake.balances = {{currency, QStringLiteral("1,000.00")}};
    paypal.addAccount(fake);
    services.credentials.insert(uniqueID, {fake.username, fake.password, fake.signature});

    auto account = context->insertNewObject<QVPayPalAccount>();
    account->setUniqueID(uniqueID);
    account->setName(name);
    account->setPrimaryBalanceCurrencyID(currency);
    auto existing = context->count(store::FetchRequest(QStringLiteral("QVPayPalAccount")));
    // The subtraction takes the account just inserted as counted: with two accounts before it, a
    // count of 3 gives index 2. A failed count gives 0.
    account->setIndex(existing ? existing.value() - 1 : 0);
    return account;
}

std::shared_ptr<QVPayPalTransaction> SheetFixture::addTransaction(const std::shared_ptr<QVPayPalAccount>& account,
                                                                  const QString& transactionID, double gross,
                                                                  const QString& currency, const QString& status,
                                                                  store::Timestamp paymentDate)
{
    // The account must come from addAccount(); for another one the user name is empty.
    const QString username = services.credentials.value(account->uniqueID()).value(0);
    // The service gets the amount as text with two decimals, 12.5 as "12.50", while the stored
    // amount below keeps the double.
    auto fake = testsupport::FakeTransaction::example(transactionID, paymentDate.microseconds,
                                                      QString::number(gross, 'f', 2), currency);
    fake.paymentStatus = status;
    paypal.addTransaction(username, fake);

    auto transaction = context->insertNewObject<QVPayPalTransaction>();
    transaction->setTransactionID(transactionID);
    transaction->setPaymentStatus(status);
    transaction->setPaymentDate(paymentDate);
    auto amount = context->insertNewObject<QVPayPalCurrencyAmount>();
    amount->setAmount(gross);
    amount->setCurrencyID(currency);
    transaction->setGrossAmount(amount);
    auto payer = context->insertNewObject<QVPayPalPayer>();
    // The payer's address and name are taken from the service's record, so both sides show the
    // same payer.
    payer->setPayerEmail(fake.payer);
    auto name = context->insertNewObject<QVPayPalPayerName>();
    name->setDisplayName(fake.payerDisplayName);
    payer->setPayerName(name);
    transaction->setPayer(payer);
    transaction->setAccount(account);
    return transaction;
}

QStringList alertTitles(const platform::ScriptedAlertRunner& alerts)
{
    QStringList titles;
    for (const platform::AlertRequest& alert : alerts.shown())
        titles << alert.messageText;
    return titles;
}

} // namespace sheettest
