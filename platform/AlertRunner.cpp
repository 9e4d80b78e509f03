/*
 * Shows alerts through a replaceable runner. AlertRunner::current hands out the installed one,
 * creating a message box runner on first use, and install swaps it under the same mutex. The
 * message box runner moves itself to the main thread and falls back to the logging runner when
 * there is no widget application. The logging runner writes the alert to the log and returns a
 * default response, while the scripted one records requests and replays prepared responses in
 * order.
 */
#include "platform/AlertRunner.h"

#include "platform/Bundle.h"
#include "platform/Log.h"
#include "platform/MainThread.h"

#include <QtCore/QMutex>
#include <QtCore/QMutexLocker>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>

namespace platform {

namespace {

QMessageBox::Icon iconFor(AlertStyle style)
{
    switch (style) {
    case AlertStyle::Informational:
        return QMessageBox::Information;
    case AlertStyle::Critical:
        return QMessageBox::Critical;
    case AlertStyle::Warning:
        break;
    }
    return QMessageBox::Warning;
}

// Puts the accessory view above the buttons of the box's grid layout.
void insertAccessoryView(QMessageBox& box, QWidget* view)
{
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    auto* buttons = box.findChild<QDialogButtonBox*>();
    // Without the expected grid or button row the view is simply added to the layout, so it still
    // appears, though perhaps elsewhere.
    if (!grid || !buttons) {
        box.layout()->addWidget(view);
        return;
    }
    const int index = grid->indexOf(buttons);
    int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
    grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
    // Taking the buttons out of the layout does not delete them. With the buttons in row 3, the
    // view takes row 3 over the same columns and the buttons move to row 4.
    grid->removeWidget(buttons);
    grid->addWidget(view, row, column, 1, columnSpan);
    grid->addWidget(buttons, row + 1, column, rowSpan, columnSpan);
}

class MessageBoxAlertRunner : public AlertRunner {
public:
    AlertResponse run(const AlertRequest& request) override
    {
        if (!isMainThread()) {
            // Widgets live on the main thread only.
            AlertResponse response;
            // The answer arrives through a captured reference, so the call has to be finished
            // before this function returns; the last argument asks for that.
            runOnMainThread([&] { response = run(request); }, true);
            return response;
        }
        if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
            return LoggingAlertRunner().run(request);
        }

        QMessageBox box(QApplication::activeWindow());
        // Plain text keeps markup in a message or file name from being interpreted.
        box.setTextFormat(Qt::PlainText);
        box.setIcon(iconFor(request.style));
        const QString bundleName = Bundle::mainBundle().displayName();
        box.setWindowTitle(bundleName.isEmpty() ? QApplication::applicationDisplayName() : bundleName);
        box.setText(request.messageText);
        box.setInformativeText(request.informativeText);

        QStringList titles = request.buttonTitles;
        // At least one button is needed, because buttons.front() is used below without a check.
        if (titles.isEmpty())
            titles.append(QMessageBox::tr("OK"));
        std::vector<QAbstractButton*> buttons;
        for (const QString& title : titles) {
            // One role for all keeps the buttons in the order given.
            buttons.push_back(box.addButton(title, QMessageBox::ActionRole));
        }
        box.setDefaultButton(qobject_cast<QPushButton*>(buttons.front()));
        for (QAbstractButton* button : buttons) {
            // Escape is tied to a button by its translated title, so a caller's title must match
            // the translation of "Cancel" exactly. A sole button also takes Escape, whatever its
            // title.
            if (button->text() == QMessageBox::tr("Cancel"))
                box.setEscapeButton(button);
        }
        if (buttons.size() == 1)
            box.setEscapeButton(buttons.front());

        QCheckBox* suppression = nullptr;
        if (request.showsSuppressionButton) {
            suppression = new QCheckBox(QMessageBox::tr("Do not show this message again"));
            box.setCheckBox(suppression);
        }
        if (request.accessoryView)
            insertAccessoryView(box, request.accessoryView);

        box.exec();

        AlertResponse response;
        const auto clicked = std::find(buttons.begin(), buttons.end(), box.clickedButton());
        // The index counts in the order of the request's titles: the second button gives 1. When
        // the clicked button is none of these, the result is 0, the same as for the first one.
        response.buttonIndex = clicked == buttons.end() ? 0 : int(clicked - buttons.begin());
        response.suppressionChecked = suppression && suppression->isChecked();
        if (request.accessoryView) {
            // The caller owns the accessory view: it must survive the box.
            request.accessoryView->hide();
            // The box destroys its child widgets when it goes out of scope, so the view must be
            // detached before the return.
            request.accessoryView->setParent(nullptr);
        }
        return response;
    }
};

struct Installed {
    QMutex mutex;
    std::shared_ptr<AlertRunner> runner;
};

// Created on first use, which spares any dependence on the order in which static objects are
// initialised.
Installed& installed()
{
    static Installed s;
    return s;
}

} // namespace

AlertRunner& AlertRunner::current()
{
    Installed& s = installed();
    QMutexLocker locker(&s.mutex);
    if (!s.runner)
        s.runner = std::make_shared<MessageBoxAlertRunner>();
    return *s.runner;
}

// A null runner brings back the message box. The result is never null, even if nothing was
// installed before, so a caller can pass it to install again to restore the earlier state.
std::shared_ptr<AlertRunner> AlertRunner::install(std::shared_ptr<AlertRunner> runner)
{
    Installed& s = installed();
    QMutexLocker locker(&s.mutex);
    std::shared_ptr<AlertRunner> previous = std::move(s.runner);
    s.runner = runner ? std::move(runner) : std::make_shared<MessageBoxAlertRunner>();
    return previous ? previous : std::make_shared<MessageBoxAlertRunner>();
}

AlertResponse LoggingAlertRunner::run(const AlertRequest& request)
{
    QString line = QStringLiteral("Alert: %1").arg(request.messageText);
    if (!request.informativeText.isEmpty())
        line += QStringLiteral(" - %1").arg(request.informativeText);
    if (!request.buttonTitles.isEmpty())
        line += QStringLiteral(" [%1]").arg(request.buttonTitles.join(QStringLiteral(" | ")));
    logLine(request.style == AlertStyle::Critical ? LogLevel::Error : LogLevel::Info, line);
    return AlertResponse{};
}

// The request is recorded even when the script has run out, after which each call gets a default
// response.
AlertResponse ScriptedAlertRunner::run(const AlertRequest& request)
{
    m_shown.push_back(request);
    if (m_script.empty())
        return AlertResponse{};
    AlertResponse response = m_script.front();
    m_script.erase(m_script.begin());
    return response;
}

} // namespace platform
