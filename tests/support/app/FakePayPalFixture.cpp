/*
 * Runs a fake PayPal service with a generated history and points the program at it through a run
 * folder, two environment variables and a test resource folder. start() installs all of this and
 * the destructor undoes it. The generated accounts in m_generated serve to find usernames by
 * index; transactions added later exist only in the service, so the current history is always
 * asked of it. Faults and outages can be switched on and off while the program runs.
 */
#include "tests/support/app/FakePayPalFixture.h"

#include "platform/Bundle.h"
#include "store/preferences/QVEndpointKey.h"
#include "store/preferences/QVPreferencesManager.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>

namespace testsupport {

namespace {

// The built resources beside the test executables (build/tests/..), else the source tree's.
QString programResources()
{
    // Info.plist decides whether the built folder is usable; a bare folder without it falls back
    // to the source tree.
    const QString built = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../resources"));
    if (QFileInfo::exists(built + QStringLiteral("/Info.plist")))
        return QDir::cleanPath(built);
    return QStringLiteral(QUORVEL_SOURCE_DIR "/resources");
}

} // namespace

FakePayPalFixture::FakePayPalFixture(FakeHistoryOptions history)
    : m_history(history), m_generated(fakepaypal::generateFakeHistory(history))
{
    m_runFolder.folder = m_folder.path();
    for (const FakePayPalAccount& account : m_generated)
        m_service.addAccount(account);
}

FakePayPalFixture::~FakePayPalFixture()
{
    m_service.stop();
    if (!m_installed)
        return;
    // Nothing was changed unless start() got to its end. The variables are put back before the
    // endpoint configuration is forgotten, so that whatever reads it next finds the restored
    // values.
    platform::Bundle::setResourceFolderForTests(QString());
    restoreVariable(kQVEndpointKeyFileVariable, m_previousKey, m_hadKey);
    restoreVariable(kQVPayPalCAFileVariable, m_previousCA, m_hadCA);
    QVPreferencesManager::sharedQVPreferencesManager().forgetEndpointConfigurationForTests();
}

void FakePayPalFixture::restoreVariable(const char* name, const QByteArray& value, bool wasSet)
{
    if (wasSet)
        qputenv(name, value);
    else
        qunsetenv(name);
}

bool FakePayPalFixture::start()
{
    if (!m_folder.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return false;
    }
    if (!m_service.start()) {
        m_error = QStringLiteral("the fake PayPal service did not start");
        return false;
    }
    // The service has to be running by now, because its URL and certificate are written into the
    // run folder.
    m_error = m_runFolder.write(m_service.apiURL(), m_service.trustedCertificatePem(), programResources());
    if (!m_error.isEmpty())
        return false;
    // The old values are read just before they are replaced. The returns above leave the
    // environment as it was, and m_installed stays false.
    m_hadKey = qEnvironmentVariableIsSet(kQVEndpointKeyFileVariable);
    m_previousKey = qgetenv(kQVEndpointKeyFileVariable);
    m_hadCA = qEnvironmentVariableIsSet(kQVPayPalCAFileVariable);
    m_previousCA = qgetenv(kQVPayPalCAFileVariable);
    qputenv(kQVEndpointKeyFileVariable, QFile::encodeName(m_runFolder.keyFile()));
    qputenv(kQVPayPalCAFileVariable, QFile::encodeName(m_runFolder.caFile()));
    platform::Bundle::setResourceFolderForTests(m_runFolder.resourceFolder());
    QVPreferencesManager::sharedQVPreferencesManager().forgetEndpointConfigurationForTests();
    m_installed = true;
    return true;
}

QList<FakeTransaction> FakePayPalFixture::transactions(int index) const
{
    // The index must be in range, as at() requires; a username the service doesn't hold gives an
    // empty list.
    const std::optional<FakePayPalAccount> now = m_service.account(m_generated.at(index).username);
    return now ? now->transactions : QList<FakeTransaction>();
}

QList<FakeTransaction> FakePayPalFixture::addNewTransactions(int index, int count, qint64 newestMicroseconds)
{
    const QList<FakeTransaction> before = transactions(index);
    // Despite its name this ends up as the newest timestamp so far, in microseconds, and is the
    // lower edge for the additions. It stays 0 for an account without transactions.
    qint64 oldest = 0;
    for (const FakeTransaction& t : before)
        oldest = std::max(oldest, t.timestamp);
    const qint64 newest = newestMicroseconds != 0 ? newestMicroseconds : QDateTime::currentMSecsSinceEpoch() * 1000;
    QList<FakeTransaction> added;
    m_service.updateAccount(m_generated.at(index).username, [&](FakePayPalAccount& account) {
        // Each addition has its own seed: with a history seed of 7 the first uses 1007 and the
        // second 2007. The window starts one second after the newest record and is at least one
        // second long: with that record at 100 s and 90 s asked for, it runs from 101 s to 102 s.
        const qsizetype first = account.transactions.size();
        // Strictly after the newest so far: a download since then must bring every one.
        fakepaypal::appendFakeTransactions(account, m_history.seed + 1000u * quint32(++m_additions), count,
                                           oldest + 1000000, std::max(newest, oldest + 2000000));
        // Raises any new timestamp below the window to its start; the records that were there
        // before are not touched.
        for (qsizetype i = first; i < account.transactions.size(); ++i) {
            account.transactions[i].timestamp = std::max(account.transactions[i].timestamp, oldest + 1000000);
            added.append(account.transactions[i]);
        }
    });
    return added;
}

QList<FakeTransaction> FakePayPalFixture::addTransactionsInOneSecond(int index, int count, qint64 secondMicroseconds,
                                                                   const QString& searchClass)
{
    QList<FakeTransaction> added;
    m_service.updateAccount(m_generated.at(index).username, [&](FakePayPalAccount& account) {
        const qsizetype first = account.transactions.size();
        fakepaypal::appendFakeTransactionsInOneSecond(account, m_history.seed + 1000u * quint32(++m_additions), count,
                                                      secondMicroseconds, searchClass);
        // Only the appended tail is returned. Unlike addNewTransactions, the times are not moved
        // past the existing records, so the caller's second decides where they fall.
        added = account.transactions.mid(first);
    });
    return added;
}

void FakePayPalFixture::failWith(FakeFault kind, const QString& operation, int delayMs)
{
    // Stays in force until recover() or until another call replaces it.
    m_service.setStandingFault(fakepaypal::FakeScriptedFault{kind, operation, delayMs});
}

void FakePayPalFixture::recover()
{
    m_service.clearScriptedFaults();
    m_service.setStandingFault(std::nullopt);
}

void FakePayPalFixture::goDown()
{
    // The port is noted before the stop so that comeBack() can take the same one: the URL in the
    // run folder was written once and has to stay valid. Without an earlier goDown(), comeBack()
    // returns false.
    m_port = m_service.port();
    m_service.stop();
}

bool FakePayPalFixture::comeBack()
{
    return m_port > 0 && m_service.start(m_port);
}

QString FakePayPalFixture::prepareProgram(const QString& executable)
{
    // Writes the run folder again, now with the executable and the resources beside it. It needs a
    // started service for the URL; on failure the result is empty and m_error holds the reason.
    m_error = m_runFolder.write(m_service.apiURL(), m_service.trustedCertificatePem(),
                                QFileInfo(executable).absolutePath() + QStringLiteral("/resources"), executable);
    return m_error.isEmpty() ? m_runFolder.program() : QString();
}

} // namespace testsupport
