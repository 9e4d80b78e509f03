#pragma once
// The folded search texts of many rows in one buffer: a row's values, each folded ([cd]: case and
// diacritics removed) to UTF-8 and ended by a line break, one row after the other, found by offsets.
// One allocation instead of one per row keeps a million rows small, and a scan reads memory in order.

#include <QtCore/QByteArray>
#include <QtCore/QStringList>

#include <optional>
#include <vector>

namespace app::transactions {

class FoldedTexts {
public:
    using Row = quint32;

    // Starts the next row; IDs must ascend (false otherwise, or when the buffer outgrows 4 GB).
    bool beginRow(qint64 id);
    // Appends a value to the row begun last.
    void appendValue(const char* utf8, qsizetype size);
    // Ends the last row and gives back the memory reserved for growth.
    bool finish();

    qsizetype size() const { return qsizetype(m_ids.size()); }
    qint64 id(Row row) const { return m_ids[row]; }
    QByteArrayView text(Row row) const;
    std::optional<Row> rowOf(qint64 id) const;

    // The candidates, in their order, whose text contains every word as CONTAINS[cd] finds it in one
    // of the row's values; nullopt when a word cannot be searched this way (empty once folded, or
    // holding a line break).
    std::optional<std::vector<Row>> rowsContaining(const std::vector<Row>& candidates, const QStringList& words) const;

private:
    bool offsetFits() const;

    QByteArray m_block;
    std::vector<qint64> m_ids;
    std::vector<quint32> m_offsets; // where each row starts; then where the last one ends
};

// Whether needle occurs in text, byte for byte.
bool containsBytes(QByteArrayView text, QByteArrayView needle);

} // namespace app::transactions
