#include "app/transactions/TransactionFetchPredicate.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QTranslator>

TEST(Translations, TheGermanTableTranslatesTheMainWindow)
{
    QTranslator german;
    ASSERT_TRUE(german.load(qEnvironmentVariable("QUORVEL_TEST_BINARY_DIR") + QStringLiteral("/resources/translations/quorvel_de.qm")));
    // English is the source language: without a table the texts stay as written.
    EXPECT_EQ(app::transactions::mainWindowTitle(QStringLiteral("Quorvel"), 0), QStringLiteral("Quorvel - no transactions"));
    ASSERT_TRUE(QCoreApplication::installTranslator(&german));
    const struct {
        qsizetype count;
        const char* title;
    } cases[] = {{0, "Quorvel - keine Transaktionen"}, {1, "Quorvel - 1 Transaktion"}, {2, "Quorvel - 2 Transaktionen"}};
    for (const auto& c : cases)
        EXPECT_EQ(app::transactions::mainWindowTitle(QStringLiteral("Quorvel"), c.count), QString::fromUtf8(c.title));
    EXPECT_EQ(QCoreApplication::translate("SourceList", "ACCOUNTS"), QStringLiteral("KONTEN"));
    EXPECT_EQ(QCoreApplication::translate("FilterBar", "Incoming"), QStringLiteral("Eingehend"));
    QCoreApplication::removeTranslator(&german);
}

TEST(Translations, TheWindowTitleCountsTheListedTransactions)
{
    EXPECT_EQ(app::transactions::mainWindowTitle(QStringLiteral("Quorvel"), 1), QStringLiteral("Quorvel - 1 transaction"));
    EXPECT_EQ(app::transactions::mainWindowTitle(QStringLiteral("Quorvel"), 2), QStringLiteral("Quorvel - 2 transactions"));
    EXPECT_EQ(app::transactions::mainWindowTitle(QStringLiteral("Quorvel"), 100000), QStringLiteral("Quorvel - 100000 transactions"));
}
