// Starts the built `quorvel` as real processes on the offscreen platform.
#include "platform/UserDefaults.h"
#include "store/entities/QVAdditionalTransactionInfo.h"
#include "store/entities/QVPayPalTransaction.h"
#include "store/entities/QuorvelModel.h"
#include "store/persistence/ManagedObjectContext.h"
#include "store/persistence/PersistentStore.h"
#include "store/preferences/QVEndpointKey.h"
#include "tests/support/store/GeneratedStore.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

#include <csignal>

namespace {

constexpr int kPatienceMs = 60000; // guards against a hang only

QString builtExecutable(const QString& name = QStringLiteral("quorvel"))
{
    return qEnvironmentVariable("QUORVEL_TEST_BINARY_DIR") + QLatin1Char('/') + name;
}

// The program's start followed by a quit as the arguments say (tests/app/quit/quit_child_main.cpp).
QString quitChild()
{
    return builtExecutable(QStringLiteral("quorvel-quit-child"));
}

class QuorvelExecutable : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        ASSERT_TRUE(QFile::exists(builtExecutable()))
            << "build the quorvel target; QUORVEL_TEST_BINARY_DIR=" << qgetenv("QUORVEL_TEST_BINARY_DIR").constData();
        for (const char* folder : {"run", "config", "data"})
            QDir(home.path()).mkpath(folder);
        QFile::setPermissions(home.filePath("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    std::unique_ptr<QProcess> start(const QString& program = builtExecutable(), const QStringList& arguments = {})
    {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("QUORVEL_NONINTERACTIVE", "1");
        env.insert("XDG_RUNTIME_DIR", home.filePath("run"));
        env.insert("XDG_CONFIG_HOME", home.filePath("config"));
        env.insert("XDG_DATA_HOME", home.filePath("data"));
        // The launch reads the built endpoint list (for crash reporting), enciphered for the build's key.
        env.insert(QString::fromLatin1(kQVEndpointKeyFileVariable), QVEndpointKey::filePath());
        process->setProcessEnvironment(env);
        process->start(program, arguments);
        EXPECT_TRUE(process->waitForStarted(kPatienceMs)) << process->errorString().toStdString();
        return process;
    }

    // The running instance holds the lock file, which names its process ID on the first line.
    bool waitForLockHolder(const QProcess& process)
    {
        return QTest::qWaitFor(
            [&] {
                QFile lock(home.filePath("run/Quorvel.lock"));
                return lock.open(QIODevice::ReadOnly)
                    && lock.readLine().trimmed() == QByteArray::number(process.processId());
            },
            kPatienceMs);
    }

    static QString finish(QProcess& process)
    {
        EXPECT_TRUE(process.waitForFinished(kPatienceMs));
        return QString::fromUtf8(process.readAllStandardError());
    }

    static void stop(QProcess& process)
    {
        process.kill();
        process.waitForFinished(kPatienceMs);
    }

    // A store of generated transactions where the program looks for it, and settings that neither
    // download at launch nor ask about updates.
    void prepareStore()
    {
        QDir(home.path()).mkpath("data/Quorvel");
        qv::testing::GeneratedStoreOptions options;
        options.transactions = 60;
        ASSERT_EQ(qv::testing::writeGeneratedStore(storePath(), options), QString());
        QDir(home.path()).mkpath("config/Quorvel");
        platform::UserDefaults::useFileForTests(home.filePath("config/Quorvel/Quorvel.plist"));
        auto& defaults = platform::UserDefaults::standardUserDefaults();
        defaults.setBool("doGetTransactionsAtStartup", false);
        defaults.setBool("shouldCheckForUpdates", false);
        defaults.synchronize();
        platform::UserDefaults::useFileForTests(QString());
    }

    QString storePath() const { return home.filePath("data/Quorvel/Quorvel.data"); }

    // The note of the transaction as the store file holds it; empty when it has none.
    QString storedNote(const QString& transactionID) const
    {
        auto opened = store::PersistentStore::open(storePath(), qv::quorvelModel());
        if (!opened)
            return QStringLiteral("(store unreadable)");
        store::ManagedObjectContext context(opened.value());
        auto found = QVPayPalTransaction::transactionsWithPredicate(
            store::Predicate::fromFormat(u"transactionID == %@", {store::Value(transactionID)}).value(), context);
        if (!found || found.value().size() != 1 || !found.value().front()->additionalInfo()
            || !found.value().front()->additionalInfo()->note())
            return QString();
        return found.value().front()->additionalInfo()->note()->string;
    }

    QTemporaryDir home;
};

constexpr const char* kQuitSaved = "Quitting: changes saved";

} // namespace

TEST_F(QuorvelExecutable, SecondInstanceIsRefusedWithTheAlertAndQuits)
{
    auto first = start();
    ASSERT_TRUE(waitForLockHolder(*first)) << finish(*first).toStdString();

    auto second = start();
    const QString errors = finish(*second);
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0) << errors.toStdString();
    EXPECT_TRUE(errors.contains("Quorvel is already running!")) << errors.toStdString();
    EXPECT_TRUE(errors.contains("Another copy of Quorvel is already running. This is not supported. [Quit]"))
        << errors.toStdString();
    EXPECT_EQ(first->state(), QProcess::Running); // the first one is left alone

    // A killed instance leaves its lock file behind; the next start takes it over.
    stop(*first);
    auto third = start();
    EXPECT_TRUE(waitForLockHolder(*third)) << finish(*third).toStdString();
    EXPECT_EQ(third->state(), QProcess::Running);
    stop(*third);
}

TEST_F(QuorvelExecutable, MissingOrUnreadableDefaultsStopTheStart)
{
    // A copy of the program beside a resources folder of our making.
    QTemporaryDir install;
    const QString copy = install.filePath("quorvel");
    ASSERT_TRUE(QFile::copy(builtExecutable(), copy));
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    struct Case {
        QByteArray defaults; // empty: no file at all
        QString expected;
    };
    const Case cases[] = {
        {QByteArray(), "couldn't find defaults.plist"},
        {QByteArray("this is no property list"), "couldn't read defaults.plist"},
    };
    for (const Case& c : cases) {
        QDir(install.path()).mkpath("resources");
        QFile::remove(install.filePath("resources/defaults.plist"));
        if (!c.defaults.isEmpty()) {
            QFile file(install.filePath("resources/defaults.plist"));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.defaults);
        }
        auto process = start(copy);
        const QString errors = finish(*process);
        EXPECT_NE(process->exitCode(), 0) << errors.toStdString();
        EXPECT_TRUE(errors.contains("Quorvel cannot start")) << errors.toStdString();
        EXPECT_TRUE(errors.contains(c.expected)) << errors.toStdString();
        EXPECT_FALSE(QFile::exists(home.filePath("run/Quorvel.lock"))); // nothing else of the start ran
    }
}

TEST_F(QuorvelExecutable, EveryWayToQuitSavesOnceAndEndsWithStatusZero)
{
    struct Case {
        QStringList steps;
    };
    const Case cases[] = {
        {{"edit", "menu"}},
        {{"edit", "ctrl-q"}},
        {{"edit", "close"}},
        {{"edit", "logout"}},
        {{"edit", "sigterm"}},
        {{"edit", "sheet", "sigterm"}},   // while a sheet is open
        {{"edit", "sheet", "close"}},
        {{"edit", "export", "expect-modal+sigterm"}}, // while the CSV export asks for its columns
        {{"edit", "export", "expect-modal+logout"}},
        {{"edit", "menu+menu"}},          // twice in a row
        {{"edit", "close+close", "close"}},
        {{"edit", "close+ctrl-q"}},       // the close's delayed quit is not run again
        {{"edit", "sigterm+sigterm"}},
    };
    for (const Case& c : cases) {
        const QString steps = c.steps.join(' ');
        prepareStore();
        auto process = start(quitChild(), c.steps);
        const QString errors = finish(*process);
        const QString output = QString::fromUtf8(process->readAllStandardOutput());
        EXPECT_EQ(process->exitStatus(), QProcess::NormalExit) << steps.toStdString() << "\n" << errors.toStdString();
        EXPECT_EQ(process->exitCode(), 0) << steps.toStdString() << "\n" << errors.toStdString();
        EXPECT_EQ(errors.count(kQuitSaved), 1) << steps.toStdString() << "\n" << errors.toStdString();
        const QString edited = output.section(' ', 1, 1).trimmed();
        ASSERT_FALSE(edited.isEmpty()) << steps.toStdString() << "\n" << output.toStdString();
        EXPECT_TRUE(storedNote(edited).contains("typed before quitting")) << steps.toStdString();
        EXPECT_TRUE(QFile::exists(home.filePath("data/Quorvel/MoneyReceivers.data"))) << steps.toStdString();
    }
}

TEST_F(QuorvelExecutable, SigtermEndsTheProgramThroughItsQuitOnce)
{
    // No agreement accepted yet: the headless start logs its acceptance once the quit is wired.
    prepareStore();
    auto process = start();
    process->setReadChannel(QProcess::StandardError);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return process->state() != QProcess::Running
                || QString::fromUtf8(process->peek(1 << 20)).contains("accepted without showing it");
        },
        kPatienceMs));
    ASSERT_EQ(process->state(), QProcess::Running);
    ::kill(pid_t(process->processId()), SIGTERM);
    ::kill(pid_t(process->processId()), SIGTERM);
    const QString errors = finish(*process);
    EXPECT_EQ(process->exitStatus(), QProcess::NormalExit) << errors.toStdString();
    EXPECT_EQ(process->exitCode(), 0) << errors.toStdString();
    EXPECT_EQ(errors.count(kQuitSaved), 1) << errors.toStdString();
}
