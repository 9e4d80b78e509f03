#include "app/transactions/TransactionSearchIndex.h"

#include "app/transactions/QVFilterViewController.h"
#include "store/predicate/PredicateEvaluator.h"

#include <sqlite3.h>

#include <algorithm>
#include <system_error>
#include <thread>

namespace app::transactions {

namespace {

constexpr qint64 kIDsPerPart = 250000;
constexpr unsigned kMostParts = 4;
constexpr qsizetype kBytesPerRowReserved = 256;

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
    // A range of IDs in ID order, the order the rows are looked up in.
    return QStringLiteral("SELECT %1 FROM %2 t0%3 WHERE t0.id BETWEEN ?1 AND ?2 ORDER BY t0.id").arg(columns, quoted(entity->name()), joins);
}

struct Connection {
    explicit Connection(const QByteArray& path)
    {
        if (sqlite3_open_v2(path.constData(), &handle, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
            sqlite3_close(handle);
            handle = nullptr;
            return;
        }
        sqlite3_busy_timeout(handle, 2000);
    }
    ~Connection() { sqlite3_close(handle); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    sqlite3* handle = nullptr;
};

// The lowest and highest transaction ID (0 and -1 without transactions).
std::optional<std::pair<qint64, qint64>> idBounds(const QByteArray& path, const store::Model& model)
{
    const store::EntityDescription* entity = model.entity(u"QVPayPalTransaction");
    if (!entity)
        return std::nullopt;
    Connection db(path);
    sqlite3_stmt* st = nullptr;
    const QByteArray sql =
        QStringLiteral("SELECT COALESCE(min(id), 0), COALESCE(max(id), -1) FROM %1").arg(quoted(entity->name())).toUtf8();
    std::optional<std::pair<qint64, qint64>> bounds;
    if (db.handle && sqlite3_prepare_v2(db.handle, sql.constData(), int(sql.size()), &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        bounds = std::pair(sqlite3_column_int64(st, 0), sqlite3_column_int64(st, 1));
    sqlite3_finalize(st);
    return bounds;
}

// The folded texts of the transactions with IDs from..to, finished; false when the file cannot be
// read or cancel became true.
bool readRange(const QByteArray& path, const QByteArray& sql, int columns, qint64 from, qint64 to,
               const std::atomic<bool>* cancel, FoldedTexts& texts)
{
    // Room for the range's rows up front: parts that grow at once would otherwise leave the copies
    // of their growth behind in the heap (a quarter more memory at a million rows). Space reserved
    // and not written is not resident, and is given back at the end.
    const qsizetype rows = qsizetype(std::clamp<qint64>(to - from + 1, 0, kIDsPerPart * 4));
    texts.reserve(rows, rows * kBytesPerRowReserved);
    Connection db(path);
    sqlite3_stmt* st = nullptr;
    bool ok = db.handle && sqlite3_prepare_v2(db.handle, sql.constData(), int(sql.size()), &st, nullptr) == SQLITE_OK &&
              sqlite3_bind_int64(st, 1, from) == SQLITE_OK && sqlite3_bind_int64(st, 2, to) == SQLITE_OK;
    while (ok) {
        const int step = sqlite3_step(st);
        if (step == SQLITE_DONE)
            break;
        if (step != SQLITE_ROW || (cancel && cancel->load()) || !texts.beginRow(sqlite3_column_int64(st, 0))) {
            ok = false;
            break;
        }
        for (int column = 1; column <= columns; ++column) {
            // Text first, then its size: the order SQLite documents for a converted value.
            const char* utf8 = reinterpret_cast<const char*>(sqlite3_column_text(st, column));
            if (utf8)
                texts.appendValue(utf8, sqlite3_column_bytes(st, column));
        }
    }
    sqlite3_finalize(st);
    return ok && texts.finish();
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
    const QByteArray path = storePath.toUtf8();
    const QByteArray statement = sql->toUtf8();
    const auto bounds = idBounds(path, model);
    if (!bounds)
        return nullptr;
    // A million rows are read in ID ranges on connections of their own; the parts' buffers are kept.
    const qint64 span = bounds->second - bounds->first + 1;
    const qint64 parts =
        std::clamp<qint64>(span / kIDsPerPart, 1, std::clamp<unsigned>(std::thread::hardware_concurrency(), 1, kMostParts));
    std::vector<FoldedTexts> texts(static_cast<size_t>(parts));
    std::vector<char> read(static_cast<size_t>(parts), 0);
    auto readPart = [&](qint64 part) {
        const qint64 from = bounds->first + span * part / parts;
        const qint64 to = bounds->first + span * (part + 1) / parts - 1;
        read[size_t(part)] = readRange(path, statement, int(keyPaths.size()), from, to, cancel, texts[size_t(part)]);
    };
    std::vector<std::thread> workers;
    for (qint64 part = 1; part < parts; ++part) {
        try {
            workers.emplace_back(readPart, part);
        } catch (const std::system_error&) {
            readPart(part);
        }
    }
    readPart(0);
    for (std::thread& w : workers)
        w.join();
    auto index = std::make_shared<TransactionSearchIndex>();
    index->m_category = category;
    index->m_texts = std::move(texts[0]);
    bool ok = read[0];
    for (size_t part = 1; ok && part < texts.size(); ++part)
        ok = read[part] && index->m_texts.append(std::move(texts[part]));
    return ok ? index : nullptr;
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
