#include "app/transactions/TransactionSearchIndex.h"

#include "app/transactions/QVFilterViewController.h"
#include "store/predicate/PredicateEvaluator.h"

#include <sqlite3.h>

namespace app::transactions {

namespace {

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
    // In ID order, the order the rows are looked up in.
    return QStringLiteral("SELECT %1 FROM %2 t0%3 ORDER BY t0.id").arg(columns, quoted(entity->name()), joins);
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
    while (ok) {
        const int step = sqlite3_step(st);
        if (step == SQLITE_DONE)
            break;
        if (step != SQLITE_ROW || (cancel && cancel->load()) || !index->m_texts.beginRow(sqlite3_column_int64(st, 0))) {
            ok = false;
            break;
        }
        for (int column = 1; column <= int(keyPaths.size()); ++column) {
            // Text first, then its size: the order SQLite documents for a converted value.
            const char* utf8 = reinterpret_cast<const char*>(sqlite3_column_text(st, column));
            if (utf8)
                index->m_texts.appendValue(utf8, sqlite3_column_bytes(st, column));
        }
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return ok && index->m_texts.finish() ? index : nullptr;
}

std::optional<std::vector<FoldedTexts::Row>> TransactionSearchIndex::rows(const std::vector<qint64>& ids) const
{
    std::vector<FoldedTexts::Row> out;
    out.reserve(ids.size());
    for (qint64 id : ids) {
        const auto row = m_texts.rowOf(id);
        if (!row)
            return std::nullopt;
        out.push_back(*row);
    }
    return out;
}

std::optional<std::vector<FoldedTexts::Row>> TransactionSearchIndex::filter(const std::vector<FoldedTexts::Row>& rows,
                                                                          const QStringList& words) const
{
    return m_texts.rowsContaining(rows, words);
}

} // namespace app::transactions
