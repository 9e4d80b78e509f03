// The kit's CSV reader reads what the export writes: every column of the catalogue, item groups,
// each separator, and texts full of separators, quotes, line breaks, NUL, right-to-left script,
// leading formula characters and long runs come back as the same fields, one row per transaction.
#include "app/csv/QVCSVExport.h"

#include "kit_extras/csv/BWCSVParser.h"
#include "store/entities/QVEntities.h"
#include "sync/QVPayPalTransactionFactory.h"
#include "tests/support/sync/QuorvelTestStore.h"

#include <gtest/gtest.h>

namespace {

// The field rule written out independently: the sanitising replacements, the removed characters
// and the apostrophe before a leading formula character of a text.
QString expectedField(QString text)
{
    // Commas and semicolons become underscores whatever separator a run uses, so one expected text
    // holds for all three separator tags. "a,b;c" followed by a tab and "d" ends as "a_b_c", four
    // blanks and "d".
    text.replace(u',', u'_');
    text.replace(QStringLiteral("\""), QStringLiteral("''"));
    text.replace(QStringLiteral("\t"), QStringLiteral("    "));
    text.replace(u';', u'_');
    // These characters vanish without leaving a blank: "line\r\nbreak\nand\rmore" becomes
    // "linebreakandmore". The last three are Unicode's next line, line separator and paragraph
    // separator.
    for (char16_t removed : {u'\r', u'\n', u'\0', u'\v', u'\f', char16_t(0x85), char16_t(0x2028), char16_t(0x2029)})
        text.remove(QChar(removed));
    // Comes after the removals, because removing a line break can bring a formula character to the
    // front: "\n=1" is first cut to "=1" and then becomes "'=1". The empty check goes first, since
    // front() needs at least one character.
    if (!text.isEmpty() && QStringLiteral("=+-@").contains(text.front()))
        text.prepend(u'\'');
    return text;
}

TEST(CsvRoundTrip, TheReaderGetsBackEveryFieldTheExportWrote)
{
    quorvel::test::QuorvelTestStore db;
    // The position in this list is also the transaction's number and, later, its row. The text
    // with the NUL gives its length, 19 UTF-16 units, because fromUtf16 would otherwise stop at
    // the NUL; it is expected back as "nulinsideandnext".
    const QStringList awkward = {
        QStringLiteral("plain"),
        QStringLiteral("a,b;c\td"),
        QStringLiteral("\"quoted\" and \"\"double\"\""),
        QStringLiteral("line\r\nbreak\nand\rmore"),
        QString::fromUtf8("שלום, עולם ‏(RTL)"),
        QStringLiteral("=SUM(A1:A9)"),
        QStringLiteral("@user"),
        QString::fromUtf16(u"nul\u0000inside\u2028and\u0085next", 19),
        QString(),
        QStringLiteral(" leading and trailing blanks "),
        QString(5000, u'x') + QStringLiteral(",") + QString(5000, u'y'),
    };

    QVCSVTransactionList list;
    auto& factory = QVPayPalTransactionFactory::sharedInstance();
    for (qsizetype i = 0; i < awkward.size(); ++i) {
        const QString& text = awkward[i];
        auto t = db.context->insertNewObject<QVPayPalTransaction>();
        t->setTransactionID(QStringLiteral("T%1").arg(i));
        // Must come before the setters below, which reach through additionalInfo(), payer(),
        // receiver(), giftInfo() and paymentItemInfo().
        factory.addAllSubObjectsToTransaction(t, *db.context);
        t->setSubject(text);
        t->additionalInfo()->setNote(QVAttributedText{text, {}});
        t->payer()->setPayerEmail(text);
        t->payer()->payerName()->setFirstName(text);
        t->payer()->address()->setCityName(text);
        t->receiver()->setBusiness(text);
        t->giftInfo()->setGiftMessage(text);
        t->paymentItemInfo()->setMemo(text);
        // Gives the transactions 0, 1, 2, 3, 0, 1 and so on items, so full, partly filled and
        // empty item groups all occur. The options stay plain and numbered, which shows later
        // whether each item landed in its own group.
        for (int k = 0; k < int(i % 4); ++k) {
            auto item = db.context->insertNewObject<QVPayPalPaymentItem>();
            item->setName(text);
            item->setOptions(QStringLiteral("opt%1").arg(k));
            t->paymentItemInfo()->addPaymentItemsObject(item);
        }
        list.push_back(t);
    }
    // The catalogue is asked of transaction 0, which has no items; the item columns are described
    // all the same.
    const QVCSVColumnEntryList columns = QVCSVExport::allDescriptionsForKeyPathsWithTransaction(*list.front());
    const QVCSVColumnEntryList itemColumns = QVCSVExport::allItemDescriptionsForKeyPathsWithTransaction(*list.front());
    // The header finds the value in a parsed row; the key path only labels a failure.
    const std::vector<std::pair<QString, QString>> textColumns = {
        {QStringLiteral("subject"), QStringLiteral("subject")},
        {QStringLiteral("additionalInfo.searchableNote"), QStringLiteral("note")},
        {QStringLiteral("payer.payerEmail"), QStringLiteral("payer email")},
        {QStringLiteral("payer.payerName.firstName"), QStringLiteral("first name")},
        {QStringLiteral("payer.address.cityName"), QStringLiteral("city")},
        {QStringLiteral("receiver.business"), QStringLiteral("receiver used email")},
        {QStringLiteral("giftInfo.giftMessage"), QStringLiteral("gift message")},
        {QStringLiteral("paymentItemInfo.memo"), QStringLiteral("memo")},
    };

    for (qint64 tag : {0, 1, 2}) {
        SCOPED_TRACE(tag);
        QVCSVExportSettings settings;
        settings.separatorTag = tag;
        QVCSVExport csv(columns, itemColumns, list, settings);
        // The widest transaction decides how many item groups there are: i % 4 reaches 3. The
        // field count and the group loop below build on this number.
        ASSERT_EQ(csv.itemCount(), 3u);
        const QString text = csv.csvFromTransactions(list);

        // The separator is asked of the export, so writer and reader agree for each tag. The first
        // line supplies the field names and is not counted among the rows.
        BWCSVParser reader(text, csv.csvValueSeparator(), true);
        const auto rows = reader.arrayOfParsedRows();
        ASSERT_TRUE(rows);
        EXPECT_TRUE(reader.lastError().isEmpty()) << reader.lastError().toStdString();
        // A line break left inside a field would show up here as an extra row. The check has to
        // stop the test, since the row number is used below as an index into the awkward texts.
        ASSERT_EQ(rows->size(), qsizetype(list.size()));
        // Every column of the catalogue and of three item groups, plus the empty one after the last separator.
        const qsizetype fieldCount = columns.size() + 3 * itemColumns.size() + 1;
        EXPECT_EQ(reader.fieldNames().size(), fieldCount);
        for (qsizetype i = 0; i < rows->size(); ++i) {
            const BWCSVRow& row = rows->at(i);
            // Transactions with fewer than three items must still fill the whole width, or their
            // later fields would shift.
            EXPECT_EQ(row.size(), fieldCount) << i;
            EXPECT_EQ(row.value(QStringLiteral("transaction id")), QStringLiteral("T%1").arg(i));
            for (const auto& [keyPath, header] : textColumns)
                EXPECT_EQ(row.value(header), expectedField(awkward[i])) << keyPath.toStdString() << " row " << i;
            // Groups count from 1 while the items were numbered from 0. Row 2 therefore has "opt0"
            // in group 1, "opt1" in group 2 and nothing in group 3. A null QString equals an empty
            // one, so the comparison accepts either.
            for (int group = 1; group <= 3; ++group) {
                const bool hasItem = group <= int(i % 4);
                EXPECT_EQ(row.value(QStringLiteral("name of item %1").arg(group)),
                          hasItem ? expectedField(awkward[i]) : QString());
                EXPECT_EQ(row.value(QStringLiteral("options of item %1").arg(group)),
                          hasItem ? QStringLiteral("opt%1").arg(group - 1) : QString());
            }
            // The field after the last separator has an empty header, so it is looked up by an
            // empty name.
            EXPECT_EQ(row.value(QString()), QString());
        }
    }
}

} // namespace
