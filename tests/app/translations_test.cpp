/*
 * Loads the compiled German table and checks the texts it gives for the window title, the CSV
 * export and failed downloads. A translator acts on the whole application, so a test that installs
 * one reads the English texts it needs beforehand and removes the translator at its end. The title
 * test in between expects English and depends on that removal. A lookup without a match returns
 * the source text, which is why a text that stays equal to its English form counts as
 * untranslated.
 */
#include "app/csv/QVCSVColumnEntry.h"
#include "app/csv/QVCSVTransactionColumns.h"
#include "app/transactions/TransactionFetchPredicate.h"
#include "store/entities/Localized.h"
#include "store/entities/QVPayPalPaymentItemInfo.h"
#include "sync/QVDownloadFailure.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QRegularExpression>
#include <QtCore/QTranslator>

TEST(Translations, TheGermanTableTranslatesTheMainWindow)
{
    QTranslator german;
    // The table is read from the build folder named by the environment; a failed load ends the
    // test here, before any text is compared.
    ASSERT_TRUE(german.load(qEnvironmentVariable("QUORVEL_TEST_BINARY_DIR") + QStringLiteral("/resources/translations/quorvel_de.qm")));
    // English is the source language: without a table the texts stay as written.
    EXPECT_EQ(app::transactions::mainWindowTitle(QStringLiteral("Quorvel"), 0), QStringLiteral("Quorvel - no transactions"));
    ASSERT_TRUE(QCoreApplication::installTranslator(&german));
    const struct {
        qsizetype count;
        const char* title;
    } cases[] = {{0, "Quorvel - keine Transaktionen"}, {1, "Quorvel - 1 Transaktion"}, {2, "Quorvel - 2 Transaktionen"}};
    // The counts 0, 1 and 2 reach the three wordings: one for none, the singular and the plural.
    for (const auto& c : cases)
        EXPECT_EQ(app::transactions::mainWindowTitle(QStringLiteral("Quorvel"), c.count), QString::fromUtf8(c.title));
    // These two look up the table directly by context and source text, without the code that shows
    // them.
    EXPECT_EQ(QCoreApplication::translate("SourceList", "ACCOUNTS"), QStringLiteral("KONTEN"));
    EXPECT_EQ(QCoreApplication::translate("FilterBar", "Incoming"), QStringLiteral("Eingehend"));
    // The translator is a local object and later tests expect English texts, so it is taken out
    // before the test returns.
    QCoreApplication::removeTranslator(&german);
}

TEST(Translations, TheWindowTitleCountsTheListedTransactions)
{
    EXPECT_EQ(app::transactions::mainWindowTitle(QStringLiteral("Quorvel"), 1), QStringLiteral("Quorvel - 1 transaction"));
    EXPECT_EQ(app::transactions::mainWindowTitle(QStringLiteral("Quorvel"), 2), QStringLiteral("Quorvel - 2 transactions"));
    // A large count is written without a digit separator.
    EXPECT_EQ(app::transactions::mainWindowTitle(QStringLiteral("Quorvel"), 100000), QStringLiteral("Quorvel - 100000 transactions"));
}

TEST(Translations, TheGermanTableTranslatesTheCsvExportAndItsChooser)
{
    using qv::csv::RelatedObjects;
    // The related objects' header texts are looked up once; read them in English first.
    QStringList related;
    // Each name in pathNames() must lead to a path, since the result of pathForName() is
    // dereferenced without a test.
    for (const QString& name : RelatedObjects::pathNames())
        related << RelatedObjects::columns(*RelatedObjects::pathForName(name)).headerNames.values();
    related << QVPayPalPaymentItemInfo::headerNamesItem().values();

    QTranslator german;
    ASSERT_TRUE(german.load(qEnvironmentVariable("QUORVEL_TEST_BINARY_DIR") + QStringLiteral("/resources/translations/quorvel_de.qm")));
    ASSERT_TRUE(QCoreApplication::installTranslator(&german));
    // Every column header, the transaction's own and those of its related objects and items.
    for (const qv::csv::OwnColumn& column : qv::csv::ownColumns())
        EXPECT_NE(qv::localized(column.header), QString::fromUtf8(column.header)) << column.header;
    // A header missing from the table comes back unchanged and fails. This also means that no
    // header may read the same in German as in English.
    for (const QString& header : related)
        EXPECT_NE(qv::localized(header), header) << header.toStdString();
    // No header holds a separator, quote or line break of a CSV file.
    auto isCleanHeader = [](const QString& header) {
        return !header.contains(QRegularExpression(QStringLiteral("[,;\"\t\r\n]")));
    };
    for (const qv::csv::OwnColumn& column : qv::csv::ownColumns())
        EXPECT_TRUE(isCleanHeader(qv::localized(column.header))) << qv::localized(column.header).toStdString();
    for (const QString& header : related)
        EXPECT_TRUE(isCleanHeader(qv::localized(header))) << qv::localized(header).toStdString();
    EXPECT_EQ(qv::localized("gross amount"), QStringLiteral("Bruttobetrag"));
    // The item number follows the translated header, so the table needs one entry for the header
    // and not one for each number.
    EXPECT_EQ(itemColumnHeader({QStringLiteral("name"), QStringLiteral("name of item"), true}, 2),
              QStringLiteral("Name des Artikels 2"));

    // The placeholders stay in these texts, because translate() is called without filling them in;
    // this way their places in the German sentence are compared too.
    const struct {
        const char* context;
        const char* english;
        const char* german;
    } texts[] = {
        {"QVSaveCSVAccessoryViewController", "Preview", "Vorschau"},
        {"QVSaveCSVAccessoryViewController", "Only transactions not exported before", "Nur noch nicht exportierte Transaktionen"},
        {"QVSaveCSVAccessoryViewController", "Transactions: %1 of %2", "Transaktionen: %1 von %2"},
        {"QVCSVPropertyChooserWindowController", "Export as CSV", "Als CSV exportieren"},
        {"QVCSVExport", "The CSV file \"%1\" could not be written: %2", "Die CSV-Datei „%1“ konnte nicht geschrieben werden: %2"},
        {"Commands", "Exporting transactions…", "Transaktionen werden exportiert…"},
        {"Commands", "Stop", "Stoppen"},
        {"Commands", "The CSV file could not be written.", "Die CSV-Datei konnte nicht geschrieben werden."},
    };
    for (const auto& t : texts)
        EXPECT_EQ(QCoreApplication::translate(t.context, t.english), QString::fromUtf8(t.german)) << t.english;
    QCoreApplication::removeTranslator(&german);
}

TEST(Translations, TheGermanTableTellsEveryKindOfFailedDownload)
{
    using Kind = QVDownloadFailure::Kind;
    // The same kind appears twice in the list below, at index 4 without a message from the server
    // and at index 5 with one.
    QVDownloadFailure refused = QVDownloadFailure::ofKind(Kind::Refused);
    refused.shortMessage = QStringLiteral("Internal Error");
    const QVDownloadFailure failures[] = {QVDownloadFailure::ofKind(Kind::CannotConnect), QVDownloadFailure::ofKind(Kind::TimedOut),
                                          QVDownloadFailure::ofKind(Kind::HttpStatus, 500), QVDownloadFailure::ofKind(Kind::Unreadable),
                                          QVDownloadFailure::ofKind(Kind::Refused), refused};
    // The reasons are kept in the order of the failures, so that the same index pairs the English
    // and the German text later.
    QStringList englishReasons;
    for (const auto& failure : failures)
        englishReasons << failure.reason();
    QTranslator german;
    ASSERT_TRUE(german.load(qEnvironmentVariable("QUORVEL_TEST_BINARY_DIR") + QStringLiteral("/resources/translations/quorvel_de.qm")));
    ASSERT_TRUE(QCoreApplication::installTranslator(&german));
    for (qsizetype i = 0; i < englishReasons.size(); ++i) {
        // The same objects are asked again after the table is installed, so reason() has to look
        // its text up at the call and may not keep an earlier one.
        EXPECT_NE(failures[i].reason(), englishReasons[i]);
        // The sentence puts its own full stop after the reason, so a reason must come without one.
        EXPECT_EQ(failures[i].messageForAccount(QStringLiteral("seller1@example.com")),
                  QStringLiteral("Der letzte Download von seller1@example.com ist fehlgeschlagen: %1. Gespeichertes ging nicht "
                                 "verloren; versuchen Sie es sp\u00e4ter erneut.").arg(failures[i].reason()));
    }
    // Index 2 is the failure made with status 500; the number must survive translation.
    EXPECT_TRUE(failures[2].reason().contains(QStringLiteral("HTTP 500")));
    // The short message is passed on untranslated, behind a colon at the end of the German reason.
    EXPECT_TRUE(failures[5].reason().endsWith(QStringLiteral(": Internal Error")));
    QCoreApplication::removeTranslator(&german);
}
