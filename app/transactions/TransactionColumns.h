#pragma once
// The columns of the transaction table: identifier, title and the stored key path a click sorts by.

#include <QtCore/QString>

#include <array>

namespace app::transactions {

enum class Column { Status, Payer, Date, Receiver, Amount, Items };
constexpr int kColumnCount = 6;

struct ColumnInfo {
    Column column;
    const char* identifier; // "payer", "date", ... as stored with the sort order
    const char* title;      // translated in the "TransactionList" context
    const char* sortKeyPath;
    bool rightAligned;
    int defaultWidth;
};

// In display order.
const std::array<ColumnInfo, kColumnCount>& columns();
const ColumnInfo& columnInfo(int column);
// The column sorted by the key path, or -1.
int columnForSortKeyPath(const QString& keyPath);

} // namespace app::transactions
