/*
 * Sets up a test user's machine, runs the assembled program inside the test's own process and
 * takes it down again. The constructor redirects the support folder and switches off what would go
 * online by itself. launch() starts the fake PayPal once and builds a new assembly; quit() and
 * runUntilExit() run the event loop, then destroy the assembly, so launch() can follow again on
 * the same store. delegate(), mainWindow() and sourceListRows() dereference the program and need a
 * successful launch() first.
 */
#include "tests/support/app/ProgramJourney.h"

#include "app/QVAppDelegate.h"
#include "app/mainwindow/QVMainWindow.h"
#include "app/sourcelist/QVOutlineView.h"
#include "platform/Bundle.h"
#include "platform/ProgramEnd.h"
#include "platform/UserDefaults.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtWidgets/QApplication>

namespace testsupport {

namespace {
constexpr int kPatienceMs = 60000; // guards against a hang only
}

// Call this before the code that opens the panel: exec() blocks its caller, and the panel's own
// event loop delivers these timeouts. The action is also called with null while no modal is
// active, and returns false to keep waiting. When the patience runs out the poll ends silently, so
// a test must check for itself that its action ran.
void whenModalShowsUp(const std::function<bool(QWidget* modal)>& action)
{
    auto* poll = new QTimer(QCoreApplication::instance());
    // Shared with the lambda, which outlives this function.
    auto waited = std::make_shared<QElapsedTimer>();
    waited->start();
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, action, waited] {
        if (action(QApplication::activeModalWidget()) || waited->elapsed() > kPatienceMs)
            poll->deleteLater();
        else
            return;
        // deleteLater() takes effect only once control is back in the event loop; stopping now
        // prevents another timeout before that.
        poll->stop();
    });
    poll->start();
}

ProgramJourney::ProgramJourney(FakeHistoryOptions history) : m_paypal(history)
{
    // Only the path is fixed here; prepareReturningUser() creates the folder.
    m_support = m_dir.filePath(QStringLiteral("Quorvel"));
    platform::Bundle::setApplicationSupportFolderForTests(m_support);
    platform::UserDefaults& defaults = platform::UserDefaults::standardUserDefaults();
    // Nothing reaches PayPal or the update feed unless a journey points them at its own servers.
    defaults.setBool(QStringLiteral("doGetTransactionsAtStartup"), false);
    defaults.setBool(QStringLiteral("shouldCheckForUpdates"), false);
}

ProgramJourney::~ProgramJourney()
{
    // The program goes while the support folder is still redirected and the fake PayPal still
    // exists.
    m_program.reset();
    // What the program left queued (an exit after a declined agreement) must not end a later test's loop.
    QApplication::processEvents();
    platform::Bundle::setApplicationSupportFolderForTests(QString());
}

QString ProgramJourney::prepareReturningUser(const qv::testing::GeneratedStoreOptions& options)
{
    QDir().mkpath(m_support);
    if (const QString failure = qv::testing::writeGeneratedStore(storePath(), options); !failure.isEmpty())
        return failure;
    platform::UserDefaults::standardUserDefaults().setInteger(QStringLiteral("acceptedUserAgreementVersion"), 100);
    return QString();
}

bool ProgramJourney::launch()
{
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!application) {
        m_failure = QStringLiteral("a journey needs a QApplication (QUORVEL_GUI_TEST=1)");
        return false;
    }
    m_failure.clear();
    // The fake stays up between launches, so a relaunched program meets the same service. After a
    // failed start the flag stays false and the next launch() tries again.
    if (!m_paypalStarted) {
        if (!m_paypal.start()) {
            m_failure = QStringLiteral("the fake PayPal did not start: %1").arg(m_paypal.error());
            return false;
        }
        m_paypalStarted = true;
    }
    // End a running program first: the new assembly is built before the assignment destroys an old
    // one.
    m_program = std::make_unique<app::ProgramAssembly>(app::ProgramOptions{lockPath()});
    // A status means the program ended before its event loop; an empty optional means it is ready
    // to run.
    if (const std::optional<int> status = m_program->start(*application)) {
        m_failure = QStringLiteral("the program ended at its start with status %1").arg(*status);
        m_program.reset();
        return false;
    }
    // Like main(): what the launch queued runs in the event loop that comes next.
    return true;
}

int ProgramJourney::quit()
{
    if (!m_program)
        return -1;
    // From within the event loop, as the user's command comes; the loop ends when the quit agrees.
    QTimer::singleShot(0, [this] {
        // If the action is missing nothing ends the loop, and the patience timer returns -1.
        if (QAction* quit = action(QStringLiteral("terminate")))
            quit->trigger();
    });
    return runUntilExit();
}

int ProgramJourney::runUntilExit()
{
    QTimer patience;
    patience.setSingleShot(true);
    QObject::connect(&patience, &QTimer::timeout, [] { QCoreApplication::exit(-1); });
    patience.start(kPatienceMs);
    const int status = QApplication::exec();
    // Events left by the assembly's destruction are handled before the end state is cleared, so
    // they cannot end the next launch's loop.
    m_program.reset();
    QApplication::processEvents();
    // The end of the loop ended the program, as at a process's end; this process goes on.
    platform::resetProgramEndForTests();
    return status;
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
    // Two levels are read: a group "A" with rows "x" and "y" gives "A/x" and "A/y", and a group
    // without rows gives nothing.
    for (int g = 0; g < model->rowCount(); ++g) {
        const QModelIndex group = model->index(g, 0);
        const QString groupName = group.data(Qt::DisplayRole).toString();
        for (int r = 0; r < model->rowCount(group); ++r)
            rows << groupName + u'/' + model->index(r, 0, group).data(Qt::DisplayRole).toString();
    }
    return rows;
}

void ReturningUserJourneyTest::SetUp()
{
    // The skip returns from here with m_journey still null, so a derived SetUp() must not go on to
    // use it.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        GTEST_SKIP() << "needs a QApplication (QUORVEL_GUI_TEST=1)";
    m_journey = std::make_unique<ProgramJourney>();
    ASSERT_EQ(m_journey->prepareReturningUser(m_storeOptions), QString());
}

} // namespace testsupport
