/*
 * Shows the progress of an update in a small dialog whose title, bar, status line and button the
 * updater sets step by step. The progress value and maximum are kept as doubles, and each change
 * to them goes through updateBar, which turns them into the bar's range. The button runs whatever
 * action was set last, and Escape or the window's close button is routed to it while it offers to
 * cancel.
 */
#include "updater/ui/BWUpdaterStatusPanelController.h"

#include "app/style/QVIcons.h"
#include "updater/BWUpdaterTexts.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QIcon>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyle>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cmath>

BWUpdaterStatusPanelController::BWUpdaterStatusPanelController(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("updaterStatusPanel"));
    setWindowTitle(BWUpdaterTexts::tr("Software Update"));

    auto* icon = new QLabel(this);
    const QIcon appIcon = app::style::icon(app::style::IconName::Application);
    icon->setPixmap(appIcon.pixmap(48, 48));

    m_title = new QLabel(this);
    m_title->setTextFormat(Qt::PlainText);
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    m_progress = new QProgressBar(this);
    m_progress->setTextVisible(false);
    m_progress->setMinimumWidth(320);
    m_status = new QLabel(this);
    m_status->setTextFormat(Qt::PlainText);
    m_button = new QPushButton(this);
    m_button->setAutoDefault(false);
    connect(m_button, &QPushButton::clicked, this, [this] {
        // Called through a copy, because the action may call setButtonTitle and so replace
        // m_action while it runs.
        if (auto action = m_action)
            action();
    });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_status, 1);
    buttons->addWidget(m_button);

    auto* right = new QVBoxLayout;
    right->addWidget(m_title);
    right->addWidget(m_progress);
    right->addLayout(buttons);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 16);
    layout->setSpacing(14);
    layout->addWidget(icon, 0, Qt::AlignTop);
    layout->addLayout(right, 1);
    // The maximum is still 0 here, so the panel starts with a busy bar.
    updateBar();
    setFixedWidth(460);
}

void BWUpdaterStatusPanelController::show()
{
    QDialog::show();
    bringToFront();
}

void BWUpdaterStatusPanelController::bringToFront()
{
    raise();
    activateWindow();
}

void BWUpdaterStatusPanelController::close()
{
    // QDialog's close event calls reject(), which only lets the panel go when this flag is set.
    // Without it, closing from code would press Cancel or leave the panel open.
    m_closing = true;
    QDialog::close();
}

void BWUpdaterStatusPanelController::reject()
{
    if (m_closing)
        QDialog::reject();
    else if (m_button->isEnabled() && m_button->text() == BWUpdaterTexts::tr("Cancel"))
        m_button->click();
}

void BWUpdaterStatusPanelController::beginActionWithTitle(const QString& title, double maxProgressValue,
                                                          const QString& statusText)
{
    m_title->setText(title);
    // The progress value is not reset. After 50 of 100, a new maximum of 200 shows a quarter until
    // setProgressValue is called.
    m_max = maxProgressValue;
    m_status->setText(statusText);
    updateBar();
}

void BWUpdaterStatusPanelController::setButtonTitle(const QString& title, std::function<void()> action, bool isDefault)
{
    m_button->setText(title);
    m_action = std::move(action);
    m_button->setDefault(isDefault);
    if (isDefault)
        m_button->setFocus();
}

void BWUpdaterStatusPanelController::setButtonEnabled(bool enabled)
{
    m_button->setEnabled(enabled);
}

void BWUpdaterStatusPanelController::setProgressValue(double value)
{
    m_value = value;
    updateBar();
}

void BWUpdaterStatusPanelController::setMaxProgressValue(double value)
{
    m_max = value;
    updateBar();
}

void BWUpdaterStatusPanelController::setStatusText(const QString& text)
{
    m_status->setText(text);
}

void BWUpdaterStatusPanelController::processPendingEvents()
{
    // Clicks and keys stay queued for later, so the user cannot start an action inside this call.
    // Timers and other events still run.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

QString BWUpdaterStatusPanelController::title() const
{
    return m_title->text();
}

QString BWUpdaterStatusPanelController::statusText() const
{
    return m_status->text();
}

void BWUpdaterStatusPanelController::updateBar()
{
    // This also keeps a zero maximum out of the division below.
    if (m_max <= 0) {
        m_progress->setRange(0, 0); // busy
        return;
    }
    // The bar counts in thousandths, so sizes above 2 GB fit.
    m_progress->setRange(0, 1000);
    // 1.5 GB of 3 GB gives 0.5 and so 500; a value above the maximum stops at 1000.
    m_progress->setValue(int(std::lround(std::clamp(m_value / m_max, 0.0, 1.0) * 1000)));
}
