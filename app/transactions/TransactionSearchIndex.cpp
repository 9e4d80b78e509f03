#include "app/transactions/TransactionSearchIndex.h"

#include "app/transactions/QVFilterViewController.h"
#include "store/predicate/PredicateEvaluator.h"
#include "store/predicate/StringMatching.h"

#include <cstring>

#include <sqlite3.h>

namespace app::transactions {

namespace {

constexpr unsigned kFold = store::CaseInsensitive | store::DiacriticInsensitive;
// Search words never hold a line break, so no match can run across two values.
constexpr QChar kSeparator = QLatin1Char('\n');

QString quoted(const QString& identifier)
{
    QString q = identifier;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

// SELECT t0.id, <one column per key path> FROM the transactions with a LEFT JOIN per to-one hop.
std::optional<QString> selectStatement(const store::Model& model, const QStringList& keyPaths)
{
    const store::EntityDescription* entity = model.entity(u"QVPayPalTransaction");
    if (!entity)
        return std::nullopt;
    QHash<QString, QString> aliases;
    QString joins, columns = QStringLiteral("t0.id");
    for (const QString& keyPath : keyPaths) {
        auto resolved = store::resolveKeyPath(*entity, keyPath);
        if (!resolved || !resolved->attribute)
            return std::nullopt;
        QString alias = QStringLiteral("t0"), prefix;
        for (const store::RelationshipDescription* r : resolved->hops) {
            prefix += QLatin1Char('.') + r->name;
            auto it = aliases.find(prefix);
            if (it == aliases.end()) {
                const QString next = QStringLiteral("t%1").arg(aliases.size() + 1);
                joins += QStringLiteral(" LEFT JOIN %1 %2 ON %2.id = %3.%4")
                             .arg(quoted(r->destination->name()), next, alias, quoted(r->name));
                it = aliases.insert(prefix, next);
            }
            alias = it.value();
        }
        columns += QStringLiteral(", %1.%2").arg(alias, quoted(resolved->attribute->name));
    }
    return QStringLiteral("SELECT %1 FROM %2 t0%3").arg(columns, quoted(entity->name()), joins);
}

} // namespace

std::shared_ptr<const TransactionSearchIndex> TransactionSearchIndex::build(const QString& storePath,
                                                                          const store::Model& model, unsigned category,
                                                                          const std::atomic<bool>* cancel)
{
    const QStringList keyPaths = QVFilterViewController::keyPathsForSearchCategory(category);
    const auto sql = selectStatement(model, keyPaths);
    if (!sql)
        return nullptr;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(storePath.toUtf8().constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, 2000);
    auto index = std::make_shared<TransactionSearchIndex>();
    index->m_category = category;
    sqlite3_stmt* st = nullptr;
    const QByteArray text = sql->toUtf8();
    bool ok = sqlite3_prepare_v2(db, text.constData(), int(text.size()), &st, nullptr) == SQLITE_OK;
    QString folded;
    QByteArray joined;
    std::vector<std::pair<qint64, std::pair<qsizetype, qsizetype>>> spans;
    while (ok) {
        const int step = sqlite3_step(st);
        if (step == SQLITE_DONE)
            break;
        if (step != SQLITE_ROW || (cancel && cancel->load())) {
            ok = false;
            break;
        }
        joined.clear();
        for (int column = 1; column <= int(keyPaths.size()); ++column) {
            if (sqlite3_column_type(st, column) == SQLITE_NULL)
                continue;
            const char* utf8 = reinterpret_cast<const char*>(sqlite3_column_text(st, column));
            const int bytes = sqlite3_column_bytes(st, column);
            if (!store::foldUtf8ByUnits(utf8, bytes, kFold, folded))
                folded = store::foldForComparison(QString::fromUtf8(utf8, bytes), kFold);
            joined += folded.toUtf8();
            joined += '\n';
        }
        spans.push_back({sqlite3_column_int64(st, 0), {index->m_block.size(), joined.size()}});
        index->m_block += joined;
    }
    index->m_texts.reserve(qsizetype(spans.size()));
    for (const auto& [id, span] : spans)
        index->m_texts.insert(id, span);
    sqlite3_finalize(st);
    sqlite3_close(db);
    return ok ? index : nullptr;
}

std::optional<std::vector<TransactionSearchIndex::Entry>> TransactionSearchIndex::entries(const std::vector<qint64>& ids) const
{
    std::vector<Entry> out;
    out.reserve(ids.size());
    for (qint64 id : ids) {
        const auto it = m_texts.constFind(id);
        if (it == m_texts.constEnd())
            return std::nullopt;
        out.push_back({id, m_block.constData() + it->first, it->second});
    }
    return out;
}

std::optional<std::vector<TransactionSearchIndex::Entry>> TransactionSearchIndex::filter(const std::vector<Entry>& entries,
                                                                                        const QStringList& words)
{
    // UTF-8 is self-synchronising: a byte match of a whole folded word is a match of its characters.
    std::vector<QByteArray> needles;
    for (const QString& word : words) {
        if (word.contains(kSeparator))
            return std::nullopt;
        const QString folded = store::foldForComparison(word, kFold);
        if (folded.isEmpty())
            return std::nullopt;
        needles.push_back(folded.toUtf8());
    }
    std::vector<Entry> out;
    for (const Entry& e : entries) {
        bool all = true;
        for (const QByteArray& n : needles)
            if (!memmem(e.text, size_t(e.size), n.constData(), size_t(n.size()))) {
                all = false;
                break;
            }
        if (all)
            out.push_back(e);
    }
    return out;
}

std::optional<std::vector<qint64>> TransactionSearchIndex::filter(const std::vector<qint64>& ids,
                                                                  const QStringList& words) const
{
    auto all = entries(ids);
    if (!all)
        return std::nullopt;
    auto found = filter(*all, words);
    if (!found)
        return std::nullopt;
    std::vector<qint64> out;
    out.reserve(found->size());
    for (const Entry& e : *found)
        out.push_back(e.id);
    return out;
}

} // namespace app::transactions
