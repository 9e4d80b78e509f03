// A store file that became garbage between two launches, met as a user would: the program says so
// in an alert, leaves the file as it is, and the dated copy taken at the earlier launch still holds
// every transaction.
#include "app/QVAppDelegate.h"
#include "store/entities/QVPayPalTransaction.h"
#include "store/entities/QuorvelModel.h"
#include "store/persistence/PersistentStore.h"
#include "tests/support/app/ProgramJourney.h"
#include "tests/support/store/GeneratedStore.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtWidgets/QApplication>

namespace {

qint64 transactionsIn(const QString& path)
{
    auto opened = store::PersistentStore::open(path, qv::quorvelModel());
    if (!opened)
        return -1;
    store::ManagedObjectContext context(opened.value());
    auto counted = context.count(store::FetchRequest(QString::fromLatin1(QVPayPalTransaction::entityName)));
    return counted ? qint64(counted.value()) : -1;
}

} // namespace

TEST(DamagedStoreJourney, GarbageBetweenTwoLaunchesIsReportedLeftAloneAndTheDatedCopyKeepsEverything)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        GTEST_SKIP() << "needs a QApplication (QUORVEL_GUI_TEST=1)";
    testsupport::ProgramJourney journey;
    qv::testing::GeneratedStoreOptions options;
    options.transactions = 30;
    ASSERT_EQ(journey.prepareReturningUser(options), QString());
    const qint64 stored = transactionsIn(journey.storePath());
    ASSERT_GT(stored, 0);

    ASSERT_TRUE(journey.launch()) << journey.failure().toStdString();
    EXPECT_TRUE(journey.alertHeadlines().isEmpty());
    EXPECT_EQ(journey.quit(), 0);

    const QByteArray garbage(8192, '\x5a');
    {
        QFile file(journey.storePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(garbage);
    }
    ASSERT_TRUE(journey.launch()) << journey.failure().toStdString();
    QApplication::processEvents();
    EXPECT_FALSE(journey.alertHeadlines().isEmpty()) << "no message about the damaged store";
    EXPECT_EQ(journey.quit(), 0);

    QFile file(journey.storePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), garbage); // left as it is for the user to keep or replace
    const QStringList copies = QDir(journey.supportFolder() + QStringLiteral("/Backups"))
                                   .entryList({QStringLiteral("Quorvel_*.data")}, QDir::Files, QDir::Name);
    ASSERT_FALSE(copies.isEmpty());
    EXPECT_EQ(transactionsIn(journey.supportFolder() + QStringLiteral("/Backups/") + copies.first()), stored);
}
