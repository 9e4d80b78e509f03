/*
 * Switches the process to one time zone for a scope, and checks a CSV export written to memory
 * against lines made one at a time. The zone lives in the TZ variable and in ICU's default, both
 * process-wide, so scopes have to end in the reverse order of their start. The bytes that
 * streamedCsv returns are what expectEachTransactionsLine takes, with the same transactions given
 * as objects.
 */
#include "tests/support/app/CsvTestSupport.h"

#include "store/entities/QVEntities.h"

#include <gtest/gtest.h>

#include <QtCore/QBuffer>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <unicode/ucal.h>

#include <ctime>

namespace testsupport {

ZoneScope::ZoneScope(const QByteArray& zone)
    : m_hadZone(qEnvironmentVariableIsSet("TZ"))
    , m_saved(qgetenv("TZ"))
{
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n = ucal_getDefaultTimeZone(m_savedIcu.data(), int32_t(m_savedIcu.size()), &status);
    // ICU treats a name of exactly 128 units as a mere warning, so the length is tested as well:
    // index n must stay free for the zero the destructor writes. -1 means there is no name to put
    // back.
    m_savedIcuLength = U_SUCCESS(status) && n < int32_t(m_savedIcu.size()) ? n : -1;
    qputenv("TZ", zone);
    ::tzset();
    const QString id = QString::fromLatin1(zone);
    status = U_ZERO_ERROR;
    ucal_setDefaultTimeZone(reinterpret_cast<const UChar*>(id.utf16()), &status);
    EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
}

ZoneScope::~ZoneScope()
{
    // An empty TZ is not the same as none to the C library, so a variable that was not set is
    // removed again.
    if (m_hadZone)
        qputenv("TZ", m_saved);
    else
        qunsetenv("TZ");
    ::tzset();
    if (m_savedIcuLength > 0) {
        m_savedIcu[size_t(m_savedIcuLength)] = 0;
        UErrorCode status = U_ZERO_ERROR;
        ucal_setDefaultTimeZone(m_savedIcu.data(), &status);
    }
}

QByteArray streamedCsv(const QVCSVExport& csv, const QVCSVTransactionIDs& list)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    const QVCSVExportResult result = csv.writeCSVFromTransactions(list, buffer);
    EXPECT_TRUE(result.ok()) << result.errorMessage.toStdString();
    EXPECT_EQ(result.byteCount, buffer.data().size());
    return buffer.data();
}

void expectEachTransactionsLine(const QVCSVExport& csv, const QVCSVTransactionList& list, quint64 itemGroups,
                                const QByteArray& bytes)
{
    QStringList expectedLines = {csv.csvHeaderWithItemCount(itemGroups).chopped(1)};
    for (const auto& t : list)
        if (t)
            expectedLines << csv.csvValuesWithTransaction(*t, itemGroups).chopped(1);
    ASSERT_TRUE(bytes.endsWith('\n'));
    // The last newline goes first, or split would add an empty line: "a\nb\n" would give three
    // parts instead of two.
    const QStringList lines = QString::fromUtf8(bytes.chopped(1)).split(u'\n');
    ASSERT_EQ(lines.size(), expectedLines.size());
    int differing = 0;
    // Every difference is counted but only the first three are printed: with 10 bad lines, three
    // are shown and the check below reports 10.
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (lines[i] != expectedLines[i] && ++differing <= 3)
            ADD_FAILURE() << "line " << i << " differs:\n  streamed: " << lines[i].left(300).toStdString()
                          << "\n  alone:    " << expectedLines[i].left(300).toStdString();
    EXPECT_EQ(differing, 0);
    EXPECT_TRUE(bytes == (expectedLines.join(u'\n') + u'\n').toUtf8());
}

} // namespace testsupport
