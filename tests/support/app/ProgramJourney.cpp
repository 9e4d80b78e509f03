#include "tests/support/app/ProgramJourney.h"

#include "app/QVAppDelegate.h"
#include "app/mainwindow/QVMainWindow.h"
#include "app/sourcelist/QVOutlineView.h"
#include "platform/Bundle.h"
#include "platform/UserDefaults.h"

#include <QtGui/QAction>
#include <QtWidgets/QApplication>

namespace testsupport {

ProgramJourney::ProgramJourney()
{
    m_support = m_dir.filePath(QStringLiteral("Quorvel"));
    platform::Bundle::setApplicationSupportFolderForTests(m_support);
    platform::UserDefaults& defaults = platform::UserDefaults::standardUserDefaults();
    // Nothing reaches PayPal or the update feed unless a journey points them at its own servers.
    defaults.setBool(QStringLiteral("doGetTransactionsAtStartup"), false);
    defaults.setBool(QStringLiteral("shouldCheckForUpdates"), false);
}

ProgramJourney::~ProgramJourney()
{
    m_program.reset();
    platform::Bundle::setApplicationSupportFolderForTests(QString());
}

bool ProgramJourney::launch()
{
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!application) {
        m_failure = QStringLiteral("a journey needs a QApplication (QUORVEL_GUI_TEST=1)");
        return false;
    }
    m_failure.clear();
    m_program = std::make_unique<app::ProgramAssembly>(app::ProgramOptions{lockPath()});
    if (const std::optional<int> status = m_program->start(*application)) {
        m_failure = QStringLiteral("the program ended at its start with status %1").arg(*status);
        m_program.reset();
        return false;
    }
    QApplication::processEvents();
    return true;
}

void ProgramJourney::quit()
{
    if (!m_program)
        return;
    if (QAction* quit = action(QStringLiteral("terminate")))
        quit->trigger();
    QApplication::processEvents();
    m_program.reset();
    QApplication::processEvents();
}

QVAppDelegate& ProgramJourney::delegate()
{
    return m_program->delegate();
}

app::mainwindow::QVMainWindow& ProgramJourney::mainWindow()
{
    return *static_cast<app::mainwindow::QVMainWindow*>(delegate().window());
}

QAction* ProgramJourney::action(const QString& objectName)
{
    return m_program && delegate().window() ? delegate().window()->findChild<QAction*>(objectName) : nullptr;
}

QStringList ProgramJourney::alertHeadlines() const
{
    QStringList headlines;
    for (const platform::AlertRequest& shown : m_environment.alerts->shown())
        headlines << shown.messageText;
    return headlines;
}

QStringList ProgramJourney::sourceListRows()
{
    QStringList rows;
    QAbstractItemModel* model = mainWindow().outlineView()->model();
    for (int g = 0; g < model->rowCount(); ++g) {
        const QModelIndex group = model->index(g, 0);
        const QString groupName = group.data(Qt::DisplayRole).toString();
        for (int r = 0; r < model->rowCount(group); ++r)
            rows << groupName + u'/' + model->index(r, 0, group).data(Qt::DisplayRole).toString();
    }
    return rows;
}

} // namespace testsupport
