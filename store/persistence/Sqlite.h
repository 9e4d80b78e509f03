#pragma once
// A thin RAII layer over the SQLite C API: a connection, prepared statements with bound values,
// and a transaction guard that rolls back unless committed.

#include "store/persistence/Model.h"
#include "store/persistence/StoreResult.h"
#include "store/persistence/Value.h"

#include <QtCore/QByteArrayView>
#include <QtCore/QHash>
#include <QtCore/QString>

#include <memory>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace store::sqlite {

class Statement {
public:
    Statement() = default;
    Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool isValid() const { return stmt_ != nullptr; }
    sqlite3_stmt* handle() const { return stmt_; }

    // Index from 1. Dates bind as microseconds, booleans as 0/1, lists as JSON arrays.
    void bind(int index, const Value& value);
    // As bind, but bytes are not copied: the value must live until the statement has run and been
    // reset (a save binds large values of live objects).
    void bindKept(int index, const Value& value);
    void bindInt(int index, qint64 value);
    void bindNull(int index);
    // A row is ready (true), the statement is done (false), or an error.
    Result<bool> step();
    // Steps to the end; an error when a step fails.
    Result<void> run();
    // Steps to the end and calls row() at each row (the columns of that row are readable then).
    template <typename Row>
    Result<void> forEachRow(Row&& row)
    {
        for (;;) {
            auto r = step();
            if (!r)
                return r.error();
            if (!r.value())
                return {};
            row();
        }
    }
    void reset();

    int columnCount() const;
    bool columnIsNull(int column) const;
    qint64 columnInt(int column) const;
    double columnDouble(int column) const;
    QString columnText(int column) const;
    // The text's UTF-8 bytes as stored, valid until the next step or reset (no copy).
    QByteArrayView columnUtf8(int column) const;
    QByteArray columnBlob(int column) const;
    // The column read as an attribute of the type (null stays null).
    Value columnValue(int column, AttributeType type) const;

private:
    const char* keepUtf8(const QString& text, int* bytes);

    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
    // UTF-8 of the bound texts until the next reset: Qt converts faster than SQLite does from
    // UTF-16, and SQLite stores them as they are.
    std::vector<QByteArray> utf8_;
};

class Database {
public:
    enum class OpenMode { ReadWrite, ReadWriteCreate, ReadOnly };
    // How long a statement waits for a lock another connection or program holds before it fails
    // with SQLITE_BUSY.
    static constexpr int kBusyTimeoutMs = 5000;
    // ReadWriteCreate makes a missing file owner-only (0600) before SQLite opens it; its journal
    // takes the same mode.
    static Result<std::unique_ptr<Database>> open(const QString& path, OpenMode mode,
                                                  int busyTimeoutMs = kBusyTimeoutMs);
    ~Database();

    sqlite3* handle() const { return db_; }
    Result<void> exec(const QString& sql);
    Result<Statement> prepare(const QString& sql);
    // A statement kept for reuse (reset before it is returned); valid while the database lives.
    Result<Statement*> cached(const QString& sql);
    Result<qint64> queryInt(const QString& sql);
    StoreError lastError(const QString& context) const;
    bool inTransaction() const;

private:
    Database() = default;
    sqlite3* db_ = nullptr;
    QHash<QString, std::shared_ptr<Statement>> cache_;
};

// BEGIN IMMEDIATE on construction (check ok()), ROLLBACK on destruction unless commit() succeeded.
class Transaction {
public:
    explicit Transaction(Database& db);
    ~Transaction();
    const Result<void>& began() const { return began_; }
    Result<void> commit();

private:
    Database& db_;
    Result<void> began_;
    bool open_ = false;
};

// SQLite's name for a database kept in memory only.
bool isInMemoryPath(const QString& path);

// Double-quoted SQL identifier (names come from the model, never from data).
QString quoteIdentifier(const QString& name);

} // namespace store::sqlite
