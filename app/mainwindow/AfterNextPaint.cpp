#include "app/mainwindow/AfterNextPaint.h"

#include <QtCore/QEvent>
#include <QtCore/QTimer>
#include <QtWidgets/QWidget>

namespace app::mainwindow {

AfterNextPaint::AfterNextPaint(QWidget* widget, QObject* context, std::function<void()> call)
    : QObject(widget), m_context(context), m_call(std::move(call))
{
    widget->installEventFilter(this);
}

void AfterNextPaint::run(QWidget* widget, int longestWaitMs, QObject* context, std::function<void()> call)
{
    auto* waiter = new AfterNextPaint(widget, context, std::move(call));
    // The wait counts from the event loop's next turn, not from work still running before it.
    QTimer::singleShot(0, waiter, [waiter, longestWaitMs] {
        QTimer::singleShot(longestWaitMs, waiter, [waiter] { waiter->fire(); });
    });
}

bool AfterNextPaint::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parent() && event->type() == QEvent::Paint)
        QTimer::singleShot(0, this, [this] { fire(); }); // once the paint has been done
    return false;
}

void AfterNextPaint::fire()
{
    if (!m_call)
        return;
    const std::function<void()> call = std::move(m_call);
    m_call = nullptr;
    parent()->removeEventFilter(this);
    deleteLater();
    if (m_context) // it may have gone while this waited
        call();
}

} // namespace app::mainwindow
