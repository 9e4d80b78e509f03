/*
 * Sends synthetic mouse, key and drag events straight to widgets, and swaps process-wide test
 * state in and out. The environment object redirects settings, resources and alerts as it is
 * built, so it has to exist before the code under test reads them. The free functions work on the
 * view's current layout and return after the events have been delivered.
 */
#include "tests/support/app/WindowDriving.h"

#include "platform/Bundle.h"
#include "platform/UserDefaults.h"

#include <QtCore/QMimeData>
#include <QtGui/QAction>
#include <QtGui/QDropEvent>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QToolBar>

namespace testsupport {

WindowTestEnvironment::WindowTestEnvironment()
{
    m_settingsPath = m_dir.filePath(QStringLiteral("Quorvel.plist"));
    platform::UserDefaults::useFileForTests(m_settingsPath);
    platform::Bundle::setResourceFolderForTests(QStringLiteral(QUORVEL_SOURCE_DIR "/resources"));
    // The alerts member is initialised before this body runs, so the scripted runner already
    // exists; the displaced one is kept for the destructor.
    m_previousAlerts = platform::AlertRunner::install(alerts);
}

WindowTestEnvironment::~WindowTestEnvironment()
{
    platform::AlertRunner::install(m_previousAlerts);
    platform::Bundle::setResourceFolderForTests(QString());
}

void clickRow(QAbstractItemView* view, int row)
{
    // visualRect is in viewport coordinates, hence the click on the viewport; the row has to be
    // scrolled into view for its centre to lie inside.
    const QRect rect = view->visualRect(view->model()->index(row, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
}

void typeInto(QLineEdit* field, const QString& text)
{
    field->setFocus();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    // After Ctrl+A the first typed key replaces the selection, but an empty text types no key at
    // all, so Delete does the clearing.
    if (text.isEmpty())
        QTest::keyClick(field, Qt::Key_Delete);
    else
        QTest::keyClicks(field, text);
}

void clickToolbarAction(QToolBar* toolbar, QAction* action)
{
    // The action must already be on this toolbar, since the button found is used without a null
    // check.
    QWidget* button = toolbar->widgetForAction(action);
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
}

void dropRows(QAbstractItemView* view, const std::vector<int>& rows, const QPoint& point)
{
    QModelIndexList indexes;
    for (int row : rows)
        indexes.append(view->model()->index(row, 0));
    // The events only borrow this pointer, so the data has to outlive the drop. No QDrag runs,
    // which leaves the events' source() null.
    std::unique_ptr<QMimeData> data(view->model()->mimeData(indexes));
    QWidget* viewport = view->viewport();
    QDragEnterEvent enter(point, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    QDragMoveEvent move(point, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    QDropEvent drop(QPointF(point), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &drop);
}

} // namespace testsupport
