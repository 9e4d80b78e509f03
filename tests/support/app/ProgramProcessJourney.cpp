/*
 * Prepares a home folder for the program, runs it there as a separate process and lets a test
 * compare what the fake PayPal served with what was stored. SetUp() starts the fake first, because
 * the program's path and the account's credentials come from it, then writes the store, the
 * keyring entry and the settings. start() leads the process to that folder through XDG variables.
 * The two processes meet in the files, the keyring and the service, so the results are read back
 * from the store file.
 */
#include "tests/support/app/ProgramProcessJourney.h"

#include "platform/Keychain.h"
#include "platform/UserDefaults.h"
#include "store/credentials/QVAccountManager.h"
#include "store/entities/QVPayPalReceiver.h"
#include "store/entities/QVPayPalTransaction.h"
#include "store/entities/QuorvelModel.h"
#include "store/persistence/ManagedObjectContext.h"
#include "store/persistence/PersistentStore.h"
#include "tests/support/store/GeneratedStore.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtTest/QTest>

namespace testsupport {

namespace {

// With QUORVEL_TEST_BINARY_DIR unset this gives "/" and the name, which the existence check in
// SetUp() then reports.
QString builtExecutable(const QString& name)
{
    return qEnvironmentVariable("QUORVEL_TEST_BINARY_DIR") + QLatin1Char('/') + name;
}

} // namespace

// One account with 40 transactions over 10 days. The seed is fixed but no newest time is, so the
// dates move with the current hour.
FakeHistoryOptions ProgramProcessJourney::historyOptions()
{
    FakeHistoryOptions history;
    history.seed = 11;
    history.accounts = 1;
    history.transactionsPerAccount = 40;
    history.days = 10;
    return history;
}

void ProgramProcessJourney::SetUp()
{
    // Checked before anything else, because the credentials below are written to the real Secret
    // Service.
    if (!qEnvironmentVariableIsSet("QUORVEL_SECRET_SERVICE_AVAILABLE"))
        GTEST_SKIP() << "needs the throw-away keyring of scripts/with-test-keyring.sh";
    ASSERT_TRUE(m_home.isValid());
    const QString child = builtExecutable(QStringLiteral("quorvel-quit-child"));
    ASSERT_TRUE(QFile::exists(child)) << "build quorvel-quit-child; QUORVEL_TEST_BINARY_DIR="
                                      << qgetenv("QUORVEL_TEST_BINARY_DIR").constData();
    ASSERT_TRUE(m_paypal.start()) << m_paypal.error().toStdString();
    m_program = m_paypal.prepareProgram(child);
    ASSERT_FALSE(m_program.isEmpty()) << m_paypal.error().toStdString();

    // These are the parents and folders that start() names as XDG_RUNTIME_DIR, XDG_CONFIG_HOME and
    // XDG_DATA_HOME; the store and the settings file are written into them below.
    for (const char* folder : {"run", "config/Quorvel", "data/Quorvel"})
        ASSERT_TRUE(QDir(m_home.path()).mkpath(QString::fromLatin1(folder)));
    // The XDG rules require a runtime folder that its owner alone can access.
    QFile::setPermissions(m_home.filePath(QStringLiteral("run")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // The store's main account, without transactions, is the fake's first account.
    qv::testing::GeneratedStoreOptions store;
    store.transactions = 0;
    store.noteEvery = 0;
    store.awkwardRecords = false;
    store.smartFolders = false;
    ASSERT_EQ(qv::testing::writeGeneratedStore(storePath(), store), QString());
    platform::Keychain::install(nullptr);
    const FakePayPalAccount& account = m_paypal.account(0);
    // The fake's credentials are filed under the generated store's main account ID. That shared ID
    // is what ties the stored account to the account the service knows.
    const QVariantMap credentials{{kQVAccountUniqueIDKey, qv::testing::kGeneratedMainAccountID},
                                  {kQVAccountUsernameKey, account.username},
                                  {kQVAccountPasswordKey, account.password},
                                  {kQVAccountSignatureKey, account.signature},
                                  {kQVAccountAccountnameKey, m_paypal.accountEmail(0)},
                                  {kQVAccountIsSandboxKey, false}};
    ASSERT_TRUE(QVAccountManager::sharedQVAccountManager().setPaypalAPICredentials(
        credentials, qv::testing::kGeneratedMainAccountID));
    // Set only after the keyring entry exists. GoogleTest calls TearDown() after a skipped or
    // failed SetUp() too, and the flag keeps it from removing an entry that was never made.
    m_credentialsStored = true;

    // Every record listed, the internal ones too, so that the list can be counted against the fake.
    const QVariantMap settings{{QStringLiteral("acceptedUserAgreementVersion"), 100},
                               {QStringLiteral("doGetTransactionsAtStartup"), false},
                               {QStringLiteral("shouldCheckForUpdates"), false},
                               {QStringLiteral("doShowInternalTransactions"), true}};
    // The file closes when SetUp() returns, so the settings are on disk before a test can start
    // the program.
    QFile file(m_home.filePath(QStringLiteral("config/Quorvel/Quorvel.plist")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly, QFile::ReadOwner | QFile::WriteOwner));
    ASSERT_GT(file.write(platform::writeXmlPropertyList(settings)), 0);
}

void ProgramProcessJourney::TearDown()
{
    if (m_credentialsStored)
        QVAccountManager::sharedQVAccountManager().removePaypalAPICredentialsForUniqueID(
            qv::testing::kGeneratedMainAccountID);
}

// The variables are laid in three layers: the fake's environment, the test's own folders and
// switches, then the caller's, which win. Keep the returned process until the program has ended,
// since destroying a running QProcess kills it.
std::unique_ptr<QProcess> ProgramProcessJourney::start(const QStringList& steps, const QProcessEnvironment& environment)
{
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment env = m_paypal.processEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QUORVEL_NONINTERACTIVE"), QStringLiteral("1"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home.filePath(QStringLiteral("run")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral("data")));
    for (const QString& name : environment.keys()) {
        const QString value = environment.value(name);
        // An empty value removes the variable: passing QT_QPA_PLATFORM as "" starts the program
        // without it instead of with "offscreen".
        if (value.isEmpty())
            env.remove(name);
        else
            env.insert(name, value);
    }
    process->setProcessEnvironment(env);
    process->start(m_program, steps);
    // An expectation rather than an assertion, because the function returns a value; after a
    // failed start the caller still receives the process object.
    EXPECT_TRUE(process->waitForStarted(kJourneyPatienceMs)) << process->errorString().toStdString();
    return process;
}

// Take `before` from callCount() ahead of the step that causes the call: with 2 counted then, the
// wait ends at the third. Taken later, it may already include the awaited call.
bool ProgramProcessJourney::waitForCall(const QString& operation, int before, const QProcess& program)
{
    return QTest::qWaitFor(
               [&] {
                   // The wait also ends when the program does, to avoid sitting out the full
                   // patience. The state is therefore checked once more afterwards, and a program
                   // that made the call and then ended gives false as well.
                   return program.state() != QProcess::Running || m_paypal.service().callCount(operation) > before;
               },
               kJourneyPatienceMs)
        && program.state() == QProcess::Running;
}

// Keeps the matching lines alone, without the stack traces around them.
QString ProgramProcessJourney::sanitizerReport(const QString& errors)
{
    QStringList found;
    for (const QString& line : errors.split(u'\n'))
        if (line.contains(u"Sanitizer") || line.contains(u"runtime error:"))
            found << line;
    return found.join(u'\n');
}

QMap<QString, QString> ProgramProcessJourney::servedReceivers() const
{
    // Keyed and sorted by transaction ID, so a comparison with storedReceivers() does not depend
    // on the order of either side.
    QMap<QString, QString> receivers;
    for (const FakeTransaction& t : m_paypal.transactions(0))
        receivers.insert(t.transactionID, t.receiverID);
    return receivers;
}

QMap<QString, QString> ProgramProcessJourney::storedReceivers() const
{
    auto opened = store::PersistentStore::open(storePath(), qv::quorvelModel());
    // The reason becomes an entry of the map, so a comparison with the served receivers fails and
    // shows it.
    if (!opened)
        return {{QStringLiteral("error"), opened.error().message}};
    store::ManagedObjectContext context(opened.value());
    auto all = context.fetch<QVPayPalTransaction>(store::FetchRequest(QString::fromLatin1(QVPayPalTransaction::entityName)));
    QMap<QString, QString> receivers;
    for (const auto& t : all ? all.value() : std::vector<std::shared_ptr<QVPayPalTransaction>>{}) {
        const auto receiver = t->receiver();
        // A transaction without a receiver is kept with an empty ID, so missing details show up as
        // a difference instead of a missing row.
        receivers.insert(t->transactionID(), receiver ? receiver->receiverID() : QString());
    }
    return receivers;
}

} // namespace testsupport
