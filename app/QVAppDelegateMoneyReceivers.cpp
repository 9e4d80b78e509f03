// The money-receiver list.
#include "app/QVAppDelegate.h"

#include "store/entities/QVPayPalTransaction.h"
#include "store/moneyreceivers/QVMoneyReceiverList.h"

void QVAppDelegate::addTransactionToMoneyReceivers(const std::shared_ptr<QVPayPalTransaction>& transaction)
{
    if (transaction)
        moneyReceivers().addTransactionToMoneyReceivers(*transaction);
}

QVMoneyReceiverList& QVAppDelegate::moneyReceivers()
{
    // Made at the first use, so loading, adding and saving all share one list whichever comes
    // first.
    if (!m_moneyReceivers) {
        m_moneyReceivers = std::make_unique<QVMoneyReceiverList>(
            pathToApplicationSupportFolderFileWithName(QStringLiteral("MoneyReceivers.data")));
    }
    return *m_moneyReceivers;
}

void QVAppDelegate::loadMoneyReceivers()
{
    // Hands over a lookup instead of a context, so the list gets the store as it is when it asks,
    // or null while none is open.
    moneyReceivers().loadMoneyReceiversWhenNeeded([this] { return managedObjectContextIfOpen(); });
}

void QVAppDelegate::saveMoneyReceivers()
{
    // The file's path is only composed elsewhere, which creates no folder, so this has to run
    // before the save.
    applicationSupportFolder(); // made when missing
    moneyReceivers().saveMoneyReceivers();
}
