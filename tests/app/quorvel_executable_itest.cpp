// Starts the built `quorvel` as real processes on the offscreen platform.
#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

namespace {

constexpr int kPatienceMs = 60000; // guards against a hang only

QString builtExecutable()
{
    return qEnvironmentVariable("QUORVEL_TEST_BINARY_DIR") + QStringLiteral("/quorvel");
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

    std::unique_ptr<QProcess> start(const QString& program = builtExecutable())
    {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("QUORVEL_NONINTERACTIVE", "1");
        env.insert("XDG_RUNTIME_DIR", home.filePath("run"));
        env.insert("XDG_CONFIG_HOME", home.filePath("config"));
        env.insert("XDG_DATA_HOME", home.filePath("data"));
        process->setProcessEnvironment(env);
        process->start(program, {});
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

    QTemporaryDir home;
};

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
