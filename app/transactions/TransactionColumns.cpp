#include "app/transactions/TransactionColumns.h"

#include <QtCore/QCoreApplication>

namespace app::transactions {

const std::array<ColumnInfo, kColumnCount>& columns()
{
    // Together the widths fit the table of the default 1180-pixel window, so no horizontal scroll bar
    // shows; the last column stretches over what is left.
    static const std::array<ColumnInfo, kColumnCount> all{{
        {Column::Status, "status", QT_TRANSLATE_NOOP("TransactionList", "Status"), "paymentStatus", false, 62},
        {Column::Payer, "payer", QT_TRANSLATE_NOOP("TransactionList", "Payer"), "payer.payerName.payerNameForTableView",
         false, 220},
        {Column::Date, "date", QT_TRANSLATE_NOOP("TransactionList", "Date"), "paymentDate", false, 130},
        {Column::Receiver, "receiver", QT_TRANSLATE_NOOP("TransactionList", "Receiver"), "receiver.receiver", false, 190},
        {Column::Amount, "amount", QT_TRANSLATE_NOOP("TransactionList", "Amount"), "grossAmount.amount", true, 120},
        {Column::Items, "items", QT_TRANSLATE_NOOP("TransactionList", "Items"), "paymentItemInfo.itemNames", false, 170},
    }};
    return all;
}

const ColumnInfo& columnInfo(int column)
{
    return columns().at(size_t(qBound(0, column, kColumnCount - 1)));
}

int columnForSortKeyPath(const QString& keyPath)
{
    for (int i = 0; i < kColumnCount; ++i)
        if (keyPath == QLatin1String(columns()[size_t(i)].sortKeyPath))
            return i;
    return -1;
}

} // namespace app::transactions
