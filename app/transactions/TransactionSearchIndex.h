#pragma once
// The search texts of every transaction for one search category, folded once ([cd]: case and
// diacritics removed) so that a keystroke in the search field scans prepared texts instead of
// joining and folding every row again. Built from the store file on a connection of its own, so it
// can be made off the main thread; it reflects the file as it was when built.

#include "app/transactions/FoldedTexts.h"
#include "store/persistence/Model.h"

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
    qint64 id(FoldedTexts::Row row) const { return m_texts.id(row); }

    // The rows of the IDs, in their order; nullopt when an ID is not in the index (the store changed
    // since).
    std::optional<std::vector<FoldedTexts::Row>> rows(const std::vector<qint64>& ids) const;
    // The rows among these whose texts contain every word as CONTAINS[cd] over the category's key
    // paths would find it; nullopt when a word cannot be searched here (the store must answer).
    std::optional<std::vector<FoldedTexts::Row>> filter(const std::vector<FoldedTexts::Row>& rows, const QStringList& words) const;

private:
    unsigned m_category = 0;
    FoldedTexts m_texts;
};

} // namespace app::transactions
