#pragma once
// The search texts of every transaction for one search category, folded once ([cd]: case and
// diacritics removed) so that a keystroke in the search field scans prepared texts instead of
// joining and folding every row again. Built from the store file on a connection of its own, so it
// can be made off the main thread; it reflects the file as it was when built.

#include "store/persistence/Model.h"

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QStringList>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

namespace app::transactions {

class TransactionSearchIndex {
public:
    // Reads the key paths of the category for every transaction; null when the file cannot be read
    // or cancel became true.
    static std::shared_ptr<const TransactionSearchIndex> build(const QString& storePath, const store::Model& model,
                                                               unsigned category, const std::atomic<bool>* cancel = nullptr);

    unsigned category() const { return m_category; }
    qsizetype size() const { return m_texts.size(); }

    // The IDs, in their order, whose texts contain every word as CONTAINS[cd] over the category's key
    // paths would find it; nullopt when an ID is not in the index (the store changed since).
    std::optional<std::vector<qint64>> filter(const std::vector<qint64>& ids, const QStringList& words) const;

    // The same in steps, for typing: texts() looks the IDs up once, filter() then scans only them.
    struct Entry {
        qint64 id;
        const char* text; // folded UTF-8, not terminated
        qsizetype size;
    };
    std::optional<std::vector<Entry>> entries(const std::vector<qint64>& ids) const;
    static std::optional<std::vector<Entry>> filter(const std::vector<Entry>& entries, const QStringList& words);

private:
    unsigned m_category = 0;
    // Every transaction's key-path values, folded to UTF-8 and joined by line breaks, one after the
    // other in one block (a scan then reads memory in order).
    QByteArray m_block;
    QHash<qint64, std::pair<qsizetype, qsizetype>> m_texts; // offset and size in m_block
};

} // namespace app::transactions
