#pragma once
// What the CSV export's tests share: a time zone set for a scope, the export streamed into memory,
// and the check that a streamed file is the header plus each transaction's own line.

#include "app/csv/QVCSVExport.h"

#include <QtCore/QByteArray>

#include <unicode/utypes.h>

#include <array>

namespace testsupport {

// Sets TZ (for Qt and the C library) and ICU's default zone to one zone for its life, then puts
// back what was there.
class ZoneScope {
public:
    explicit ZoneScope(const QByteArray& zone);
    ~ZoneScope();
    ZoneScope(const ZoneScope&) = delete;
    ZoneScope& operator=(const ZoneScope&) = delete;

private:
    bool m_hadZone;
    QByteArray m_saved;
    std::array<UChar, 128> m_savedIcu{};
    int32_t m_savedIcuLength = -1;
};

// The export of list written to a buffer; a failure or a short count fails the test.
QByteArray streamedCsv(const QVCSVExport& csv, const QVCSVTransactionIDs& list);

// Expects bytes to be the header with itemGroups groups plus the line of each transaction of list
// made on its own (null entries left out); the first lines that differ are named.
void expectEachTransactionsLine(const QVCSVExport& csv, const QVCSVTransactionList& list, quint64 itemGroups,
                                const QByteArray& bytes);

} // namespace testsupport
