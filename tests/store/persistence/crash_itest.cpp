// Crash safety: a child process saves in a loop and is killed (SIGKILL) in the middle of it; the
// store then opens and holds exactly the last completed save, all of it.
//
// The child is this test binary run again with a filter and QUORVEL_STORE_CRASH_CHILD naming the file.
#include "store/persistence/ManagedObjectContext.h"
#include "store/persistence/Sqlite.h"
#include "tests/support/store/TestModel.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QThread>
#include <QtCore/QProcess>

#include <cstdio>

using namespace store;

namespace {

constexpr int kTransactionsPerSave = 40;
const char* const kChildVariable = "QUORVEL_STORE_CRASH_CHILD";

qint64 countOf(ManagedObjectContext& c, const char* entity)
{
    auto n = c.count(FetchRequest(QString::fromLatin1(entity)));
    EXPECT_TRUE(n);
    return n ? n.value() : -1;
}

} // namespace

// Runs only as the child: each save adds a batch of transactions (with payer and amount) and
// advances the account's counter; "saved N" is printed after save N completed.
TEST(StoreCrash, ChildSavesInALoop)
{
    const QString path = qEnvironmentVariable(kChildVariable);
    if (path.isEmpty())
        GTEST_SKIP() << "runs as the child of KilledMidSaveKeepsTheLastCompletedSave";
    auto store = PersistentStore::open(path, store::testing::testModel());
    ASSERT_TRUE(store);
    ManagedObjectContext c(store.value());
    auto accounts = c.fetch(FetchRequest(QStringLiteral("Account")));
    ASSERT_TRUE(accounts);
    ASSERT_EQ(accounts->size(), 1u);
    auto account = accounts->front();
    for (qint64 n = account->intValue(u"index").value_or(0) + 1; n < 1000000; ++n) {
        for (int i = 0; i < kTransactionsPerSave; ++i) {
            auto t = c.insertNewObject(u"Transaction");
            t->setValue(u"transactionID", Value(QStringLiteral("%1-%2").arg(n).arg(i)));
            // Large rows keep the child mostly inside save(), where the kill should land.
            t->setValue(u"subject", Value(QString(40000, QLatin1Char(char(0x61 + n % 26)))));
            t->setToOne(u"account", account);
            auto payer = c.insertNewObject(u"Payer");
            payer->setValue(u"payerEmail", Value(QStringLiteral("p%1@example.com").arg(i)));
            t->setToOne(u"payer", payer);
            auto amount = c.insertNewObject(u"Amount");
            amount->setValue(u"amount", Value(double(n)));
            t->setToOne(u"grossAmount", amount);
        }
        account->setValue(u"index", Value(n));
        ASSERT_TRUE(c.save());
        std::printf("saved %lld\n", static_cast<long long>(n));
        std::fflush(stdout);
    }
}

TEST(StoreCrash, KilledMidSaveKeepsTheLastCompletedSave)
{
    store::testing::TestStore s;
    auto account = s.context->insertNewObject(u"Account");
    account->setValue(u"index", Value(qint64(0)));
    ASSERT_TRUE(s.context->save());
    s.close();

    qint64 lastReported = 0;
    int killedMidSave = 0;
    for (int round = 0; round < 3; ++round) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kChildVariable), s.path);
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=StoreCrash.ChildSavesInALoop")});
        ASSERT_TRUE(child.waitForStarted());
        // Let it complete a few saves (more each round, so the kill lands at different points).
        const qint64 target = lastReported + 3 + round * 2;
        QElapsedTimer sinceStart;
        sinceStart.start();
        qint64 firstReported = -1, firstAtMs = 0;
        while (lastReported < target) {
            if (!child.canReadLine()) {
                ASSERT_TRUE(child.waitForReadyRead(60000)) << "the child stopped reporting";
            }
            while (child.canReadLine()) {
                const QByteArray line = child.readLine().trimmed();
                if (line.startsWith("saved "))
                    lastReported = line.mid(6).toLongLong();
                if (firstReported < 0) {
                    firstReported = lastReported;
                    firstAtMs = sinceStart.elapsed();
                }
            }
        }
        // A line arrives right after a save; wait part of a save cycle so the kill lands at
        // different points of the next one.
        const qint64 cycleMs = (sinceStart.elapsed() - firstAtMs) / std::max<qint64>(1, lastReported - firstReported);
        QThread::msleep(static_cast<unsigned long>(cycleMs * (round + 1) / 4));
        child.kill(); // SIGKILL, usually in the middle of the next save
        ASSERT_TRUE(child.waitForFinished(30000));
        while (child.canReadLine()) {
            const QByteArray line = child.readLine().trimmed();
            if (line.startsWith("saved "))
                lastReported = line.mid(6).toLongLong();
        }

        if (QFile::exists(s.path + QStringLiteral("-journal")))
            ++killedMidSave; // a hot journal: the kill interrupted a save, which opening rolls back
        s.reopen();
        ASSERT_TRUE(s.context);
        {
            auto check = s.store->database().prepare(QStringLiteral("PRAGMA integrity_check"));
            ASSERT_TRUE(check);
            ASSERT_TRUE(check->step().value());
            EXPECT_EQ(check->columnText(0), QStringLiteral("ok"));
        }
        auto accounts = s.context->fetch(FetchRequest(QStringLiteral("Account")));
        ASSERT_TRUE(accounts);
        ASSERT_EQ(accounts->size(), 1u);
        const qint64 saves = accounts->front()->intValue(u"index").value_or(-1);
        // The save that was running when the child died either completed (its commit reached the
        // file before the kill, only the line was missing) or left no trace.
        EXPECT_TRUE(saves == lastReported || saves == lastReported + 1) << saves << " vs " << lastReported;
        EXPECT_EQ(countOf(*s.context, "Transaction"), saves * kTransactionsPerSave);
        EXPECT_EQ(countOf(*s.context, "Payer"), saves * kTransactionsPerSave);
        EXPECT_EQ(countOf(*s.context, "Amount"), saves * kTransactionsPerSave);
        auto latest = s.context->fetch(FetchRequest(QStringLiteral("Transaction"),
                                                    Predicate::fromFormat(u"grossAmount.amount == %@", {Value(double(saves))}).value()));
        ASSERT_TRUE(latest);
        EXPECT_EQ(qint64(latest->size()), kTransactionsPerSave);
        EXPECT_EQ(accounts->front()->toManyCount(u"transactions"), saves * kTransactionsPerSave);
        lastReported = saves;
        s.close();
    }
    std::printf("%d of 3 kills interrupted a save\n", killedMidSave);
}
