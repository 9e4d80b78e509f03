#pragma once
// Runs a call once, just after a widget's next paint (so the screen shows what is ready before
// work a user need not wait for), or when no paint has come a longest wait after the event loop
// took over (a hidden window).
// Nothing runs when the widget or the call's context object is gone first.

#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <functional>

class QWidget;

namespace app::mainwindow {

class AfterNextPaint : public QObject {
public:
    static void run(QWidget* widget, int longestWaitMs, QObject* context, std::function<void()> call);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    AfterNextPaint(QWidget* widget, QObject* context, std::function<void()> call);
    void fire();

    QPointer<QObject> m_context;
    std::function<void()> m_call;
};

} // namespace app::mainwindow
