/*
 * Wraps SQLite's C interface in owning objects: Database holds the connection and a cache of
 * prepared statements, Statement one prepared statement with the UTF-8 bytes bound to it,
 * Transaction a BEGIN that is rolled back unless commit() succeeds. A query goes from prepare() or
 * cached() through bind() and step() to the column readers, and reset() readies the statement for
 * its next use. Failures to open, prepare, step or execute come back as a StoreError with SQLite's
 * result code.
 */
#include "store/persistence/Sqlite.h"

#include "store/predicate/SqlFunctions.h"

#include "platform/PrivateFiles.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

#include <sqlite3.h>

#include <algorithm>
#include <charconv>

namespace store::sqlite {

Statement::~Statement()
{
    if (stmt_)
        sqlite3_finalize(stmt_);
}

// The kept bytes move along because SQLite still points into them for texts already bound.
// Clearing the source's handle prevents a second finalize.
Statement::Statement(Statement&& other) noexcept : db_(other.db_), stmt_(other.stmt_), utf8_(std::move(other.utf8_))
{
    other.stmt_ = nullptr;
}

Statement& Statement::operator=(Statement&& other) noexcept
{
    if (this != &other) {
        if (stmt_)
            sqlite3_finalize(stmt_);
        db_ = other.db_;
        stmt_ = other.stmt_;
        utf8_ = std::move(other.utf8_);
        other.stmt_ = nullptr;
    }
    return *this;
}

// Bools become 0 or 1 and dates microseconds, as in bind(), so list elements compare equal to
// stored columns. Kinds without a case here become JSON null.
static QJsonValue jsonOf(const Value& v)
{
    switch (v.kind()) {
    case Value::Kind::String: return v.toString();
    case Value::Kind::Int: return QJsonValue(v.toInt());
    case Value::Kind::Double: return v.toDouble();
    case Value::Kind::Bool: return QJsonValue(qint64(v.toBool() ? 1 : 0));
    case Value::Kind::Date: return QJsonValue(v.toTimestamp()->microseconds);
    default: return QJsonValue();
    }
}

// Keeps the bytes in utf8_ until reset(), since bind() passes them as SQLITE_STATIC and SQLite
// makes no copy.
const char* Statement::keepUtf8(const QString& text, int* bytes)
{
    utf8_.push_back(text.toUtf8());
    const QByteArray& utf8 = utf8_.back();
    *bytes = int(utf8.size());
    return utf8.isNull() ? "" : utf8.constData(); // an empty text stays a text, not NULL
}

void Statement::bind(int index, const Value& value)
{
    switch (value.kind()) {
    case Value::Kind::Null: sqlite3_bind_null(stmt_, index); break;
    case Value::Kind::String: {
        int bytes = 0;
        const char* utf8 = keepUtf8(*value.stringPointer(), &bytes);
        sqlite3_bind_text(stmt_, index, utf8, bytes, SQLITE_STATIC);
        break;
    }
    case Value::Kind::Int: sqlite3_bind_int64(stmt_, index, value.toInt()); break;
    case Value::Kind::Double: sqlite3_bind_double(stmt_, index, value.toDouble()); break;
    case Value::Kind::Bool: sqlite3_bind_int64(stmt_, index, value.toBool() ? 1 : 0); break;
    case Value::Kind::Date: sqlite3_bind_int64(stmt_, index, value.toTimestamp()->microseconds); break;
    case Value::Kind::Binary: {
        QByteArray b = value.toByteArray();
        // b may be the last holder of these bytes when the block ends, so SQLite has to copy them;
        // bindKept() avoids that copy.
        sqlite3_bind_blob64(stmt_, index, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
        break;
    }
    case Value::Kind::List: {
        const ValueList& list = value.toList();
        QByteArray json;
        // A list of IDs, the common one, is written straight: a JSON document of thousands of
        // numbers per statement costs more than the statement's own work.
        if (std::all_of(list.begin(), list.end(), [](const Value& e) { return e.kind() == Value::Kind::Int; })) {
            // An empty list comes this way too and gives []; 7 and 12 give [7,12]. Twelve bytes
            // per number is only a reserve, longer numbers still fit.
            json.reserve(list.size() * 12 + 2);
            json.append('[');
            // The longest qint64 takes 20 characters with its sign, so to_chars cannot run out of
            // room.
            char digits[24];
            for (qsizetype i = 0; i < list.size(); ++i) {
                if (i)
                    json.append(',');
                const auto written = std::to_chars(digits, digits + sizeof digits, list[i].toInt());
                json.append(digits, written.ptr - digits);
            }
            json.append(']');
        } else {
            QJsonArray a;
            for (const Value& e : list)
                a.append(jsonOf(e));
            json = QJsonDocument(a).toJson(QJsonDocument::Compact);
        }
        sqlite3_bind_text64(stmt_, index, json.constData(), sqlite3_uint64(json.size()), SQLITE_TRANSIENT,
                            SQLITE_UTF8);
        break;
    }
    }
}

// For a binary value the caller must keep value alive and unchanged until the statement is reset
// or the parameter bound anew. Other kinds are bound as in bind().
void Statement::bindKept(int index, const Value& value)
{
    if (value.kind() == Value::Kind::Binary) {
        // Shares the value's buffer, which the value keeps.
        const QByteArray b = value.toByteArray();
        sqlite3_bind_blob64(stmt_, index, b.constData(), sqlite3_uint64(b.size()), SQLITE_STATIC);
        return;
    }
    bind(index, value);
}

void Statement::bindInt(int index, qint64 value)
{
    sqlite3_bind_int64(stmt_, index, value);
}

void Statement::bindNull(int index)
{
    sqlite3_bind_null(stmt_, index);
}

// True means a row is ready to read, false that the statement is done. On an error the message is
// copied first, then the reset ends the failed run.
Result<bool> Statement::step()
{
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    StoreError e{QString::fromUtf8(sqlite3_errmsg(db_)), rc};
    sqlite3_reset(stmt_);
    return e;
}

Result<void> Statement::run()
{
    return forEachRow([] {});
}

// Also needed after the last row is read. The bindings are cleared before the bytes they point to,
// and parameters not bound again are NULL in the next run.
void Statement::reset()
{
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    utf8_.clear();
}

int Statement::columnCount() const
{
    return sqlite3_column_count(stmt_);
}

bool Statement::columnIsNull(int column) const
{
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

qint64 Statement::columnInt(int column) const
{
    return sqlite3_column_int64(stmt_, column);
}

double Statement::columnDouble(int column) const
{
    return sqlite3_column_double(stmt_, column);
}

QString Statement::columnText(int column) const
{
    // From the stored UTF-8: SQLite's UTF-16 would convert the column in place and invalidate what
    // columnUtf8 returned.
    const unsigned char* p = sqlite3_column_text(stmt_, column);
    if (!p)
        return QString();
    // Asked after sqlite3_column_text, so it is the length of the UTF-8 form.
    const int bytes = sqlite3_column_bytes(stmt_, column);
    if (bytes == 0)
        return QStringLiteral(""); // empty, not null
    return QString::fromUtf8(reinterpret_cast<const char*>(p), bytes);
}

// The view points into SQLite's memory and ends with the next step() or reset(); copy what must
// live longer.
QByteArrayView Statement::columnUtf8(int column) const
{
    const unsigned char* p = sqlite3_column_text(stmt_, column);
    return p ? QByteArrayView(reinterpret_cast<const char*>(p), sqlite3_column_bytes(stmt_, column)) : QByteArrayView();
}

// SQLite returns a null pointer for a zero-length blob as well as for NULL; columnIsNull() tells
// them apart.
QByteArray Statement::columnBlob(int column) const
{
    const void* p = sqlite3_column_blob(stmt_, column);
    int bytes = sqlite3_column_bytes(stmt_, column);
    return p ? QByteArray(static_cast<const char*>(p), bytes) : QByteArray();
}

Value Statement::columnValue(int column, AttributeType type) const
{
    // Read before the value, because the type SQLite reports is undefined once a column has been
    // converted.
    int t = sqlite3_column_type(stmt_, column);
    if (t == SQLITE_NULL)
        return Value();
    // The model's type decides, not the stored one. Bools and dates reverse what bind() wrote.
    switch (type) {
    case AttributeType::String:
        return t == SQLITE_TEXT ? Value(columnText(column)) : Value(columnText(column));
    case AttributeType::Int64: return Value(columnInt(column));
    case AttributeType::Double: return Value(columnDouble(column));
    case AttributeType::Bool: return Value(columnInt(column) != 0);
    case AttributeType::Date: return Value(Timestamp{columnInt(column)});
    case AttributeType::Binary: return Value(columnBlob(column));
    }
    return Value();
}

bool isInMemoryPath(const QString& path)
{
    return path == QLatin1String(":memory:");
}

Result<std::unique_ptr<Database>> Database::open(const QString& path, OpenMode mode, int busyTimeoutMs)
{
    // Remembers that the file is ours, so that a failed open removes the empty file again but
    // leaves one that existed before.
    bool created = false;
    // ":memory:" is SQLite's name for a database in memory, never a file to create first.
    if (mode == OpenMode::ReadWriteCreate && !isInMemoryPath(path) && !QFileInfo::exists(path)) {
        // SQLite would create it with the umask's permissions; an empty file is an empty database.
        QString error;
        if (!platform::createPrivateFile(path, &error))
            return StoreError{error, SQLITE_CANTOPEN};
        created = true;
    }
    // SQLite's count of its own memory takes a global lock on every allocation; nothing reads it.
    static const int memstatusOff = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    (void)memstatusOff;
    // Without SQLite's own mutex a connection and its statements must not be used by two threads
    // at once.
    int flags = SQLITE_OPEN_NOMUTEX;
    switch (mode) {
    case OpenMode::ReadWrite: flags |= SQLITE_OPEN_READWRITE; break;
    case OpenMode::ReadWriteCreate: flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE; break;
    case OpenMode::ReadOnly: flags |= SQLITE_OPEN_READONLY; break;
    }
    sqlite3* handle = nullptr;
    int rc = sqlite3_open_v2(path.toUtf8().constData(), &handle, flags, nullptr);
    if (rc != SQLITE_OK) {
        StoreError e{QStringLiteral("The store file \"%1\" could not be opened: %2")
                         .arg(path, QString::fromUtf8(handle ? sqlite3_errmsg(handle) : sqlite3_errstr(rc))),
                     rc};
        // SQLite usually hands out a handle even when opening fails. It is closed only after its
        // message has been read.
        sqlite3_close(handle);
        if (created)
            QFile::remove(path);
        return e;
    }
    // Errors carry primary codes: a busy file is reported as SQLITE_BUSY (5), not as a variant
    // such as 261.
    sqlite3_extended_result_codes(handle, 0);
    sqlite3_busy_timeout(handle, busyTimeoutMs);
    std::unique_ptr<Database> db(new Database);
    db->db_ = handle;
    registerPredicateFunctions(handle);
    return db;
}

Database::~Database()
{
    // Finalizes the cached statements first; pointers from cached() end here.
    cache_.clear();
    if (db_)
        sqlite3_close_v2(db_); // deferred until statements still held are finalized
}

// Call it right after the failure, as the next SQLite call on this connection may replace the
// message and code.
StoreError Database::lastError(const QString& context) const
{
    return StoreError{context.isEmpty() ? QString::fromUtf8(sqlite3_errmsg(db_))
                                        : context + QStringLiteral(": ") + QString::fromUtf8(sqlite3_errmsg(db_)),
                      sqlite3_errcode(db_)};
}

Result<void> Database::exec(const QString& sql)
{
    char* message = nullptr;
    int rc = sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        StoreError e{QString::fromUtf8(message ? message : sqlite3_errstr(rc)), rc};
        sqlite3_free(message);
        return e;
    }
    return {};
}

// Compiles the first statement in sql; text after it is ignored.
Result<Statement> Database::prepare(const QString& sql)
{
    sqlite3_stmt* stmt = nullptr;
    QByteArray utf8 = sql.toUtf8();
    int rc = sqlite3_prepare_v2(db_, utf8.constData(), int(utf8.size()), &stmt, nullptr);
    if (rc != SQLITE_OK)
        return StoreError{QString::fromUtf8(sqlite3_errmsg(db_)), rc};
    return Statement(db_, stmt);
}

// The cache owns the statement and finds it by the exact SQL text, so values belong in parameters:
// written into the text, each would add an entry.
Result<Statement*> Database::cached(const QString& sql)
{
    auto it = cache_.find(sql);
    if (it != cache_.end()) {
        // A caller still stepping through the same SQL loses its rows and bindings here; nested
        // use needs prepare().
        it.value()->reset();
        return it.value().get();
    }
    auto st = prepare(sql);
    if (!st)
        return st.error();
    auto shared = std::make_shared<Statement>(std::move(st.value()));
    cache_.insert(sql, shared);
    return shared.get();
}

Result<qint64> Database::queryInt(const QString& sql)
{
    auto st = prepare(sql);
    if (!st)
        return st.error();
    auto r = st->step();
    if (!r)
        return r.error();
    // No row gives 0, the same as a stored 0 or NULL.
    return r.value() ? st->columnInt(0) : 0;
}

bool Database::inTransaction() const
{
    return sqlite3_get_autocommit(db_) == 0;
}

Transaction::Transaction(Database& db) : db_(db)
{
    // IMMEDIATE takes the write lock now, so another writer shows up here and not halfway through
    // the changes. Inside an open transaction BEGIN fails, open_ stays false and the destructor
    // leaves the outer one alone.
    began_ = db_.exec(QStringLiteral("BEGIN IMMEDIATE"));
    open_ = began_.ok();
}

Transaction::~Transaction()
{
    if (open_)
        (void)db_.exec(QStringLiteral("ROLLBACK"));
}

Result<void> Transaction::commit()
{
    if (!open_)
        return began_.ok() ? StoreError{QStringLiteral("The transaction is not open.")} : began_.error();
    // When COMMIT fails, open_ stays true: the caller can try again, or the destructor rolls back.
    auto r = db_.exec(QStringLiteral("COMMIT"));
    if (r)
        open_ = false;
    return r;
}

// Doubles inner quotes, so a"b becomes "a""b" and stays one name.
QString quoteIdentifier(const QString& name)
{
    QString q = name;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

} // namespace store::sqlite
