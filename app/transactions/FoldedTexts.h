#pragma once
// The folded search texts of many rows in one buffer (or a few, when read in parts): a row's values,
// each folded ([cd]: case and diacritics removed) to UTF-8 and ended by a line break, one row after
// the other, found by offsets. One allocation instead of one per row keeps a million rows small, and
// a scan reads memory in order.

#include <QtCore/QByteArray>
#include <QtCore/QStringList>

#include <optional>
#include <vector>

namespace app::transactions {

class FoldedTexts {
public:
    using Row = quint32;

    // Room for this many rows and bytes of text, so that growing copies nothing.
    void reserve(qsizetype rows, qsizetype bytes);
    // Starts the next row; IDs must ascend (false otherwise, or when the buffer outgrows 4 GB).
    bool beginRow(qint64 id);
    // Appends a value to the row begun last.
    void appendValue(const char* utf8, qsizetype size);
    // Ends the last row and gives back the memory reserved for growth.
    bool finish();
    // Takes over the rows of finished texts whose IDs all follow these ones' (false otherwise), their
    // buffers kept as they are rather than copied into one.
    bool append(FoldedTexts&& next);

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
    bool finished() const { return !m_blocks.empty(); }

    QByteArray m_block; // the buffer rows are appended to, until finished
    // Finished buffers (one, or one per part appended), the first row of each, and for each buffer
    // where each of its rows starts, then where its last one ends.
    std::vector<QByteArray> m_blocks;
    std::vector<Row> m_firstRows;
    std::vector<quint32> m_offsets;
    std::vector<qint64> m_ids;
};

// Whether needle occurs in text, byte for byte.
bool containsBytes(QByteArrayView text, QByteArrayView needle);

} // namespace app::transactions
