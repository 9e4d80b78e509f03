#pragma once
// Driving windows as a user does in gui tests: clicking rows, typing into fields, dropping dragged
// rows, and a fixture that points the settings and the resources at test folders.

#include "platform/AlertRunner.h"

#include <QtCore/QTemporaryDir>

#include <memory>
#include <vector>

class QAbstractItemView;
class QAction;
class QLineEdit;
class QToolBar;
class QWidget;

namespace testsupport {

// Settings in a file of their own, the source tree's resources and scripted alerts, for one test.
class WindowTestEnvironment {
public:
    WindowTestEnvironment();
    ~WindowTestEnvironment();
    WindowTestEnvironment(const WindowTestEnvironment&) = delete;
    WindowTestEnvironment& operator=(const WindowTestEnvironment&) = delete;

    QString settingsPath() const { return m_settingsPath; }
    std::shared_ptr<platform::ScriptedAlertRunner> alerts = std::make_shared<platform::ScriptedAlertRunner>();

private:
    QTemporaryDir m_dir;
    QString m_settingsPath;
    std::shared_ptr<platform::AlertRunner> m_previousAlerts;
};

// A left click in the middle of the row.
void clickRow(QAbstractItemView* view, int row);
// Replaces the field's text by typing it (Ctrl+A, then the keys).
void typeInto(QLineEdit* field, const QString& text);
// Clicks the toolbar's button of the action.
void clickToolbarAction(QToolBar* toolbar, QAction* action);
// Drags the rows of the view and drops them at the point of its viewport (enter, move, drop).
void dropRows(QAbstractItemView* view, const std::vector<int>& rows, const QPoint& point);

} // namespace testsupport
