/*
 * Makes itself the current delegate for its lifetime, resolves support files inside its own
 * temporary folder, and passes progress and money-receiver calls on to the real objects it holds.
 */
#include "tests/support/sync/RecordingAppDelegate.h"

#include "store/entities/QVPayPalTransaction.h"

#include <QtCore/QDir>

namespace quorvel::test {

RecordingAppDelegate::RecordingAppDelegate()
    : m_moneyReceivers(m_folder.filePath(QStringLiteral("MoneyReceivers.data"))), m_previous(current())
{
    setCurrent(this);
}

RecordingAppDelegate::~RecordingAppDelegate()
{
    // Puts the earlier delegate back only while this one is still current, so a delegate installed
    // later is not displaced.
    if (current() == this)
        setCurrent(m_previous);
}

QString RecordingAppDelegate::pathToApplicationSupportFolderFileWithName(const QString& name) const
{
    return QDir(m_folder.path()).filePath(name);
}

void RecordingAppDelegate::updateProgressWithMessage(const QString& message, double progress)
{
    m_downloading = true;
    progressCalls.push_back({message, progress});
    m_progressState.showProgress(message, progress);
}

void RecordingAppDelegate::hideProgress()
{
    m_downloading = false;
    ++hideCalls;
    m_progressState.hideProgress();
}

void RecordingAppDelegate::addTransactionToMoneyReceivers(const std::shared_ptr<QVPayPalTransaction>& transaction)
{
    if (transaction)
        m_moneyReceivers.addTransactionToMoneyReceivers(*transaction);
}

} // namespace quorvel::test
