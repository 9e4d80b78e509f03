#pragma once
// What the progress line of the main window shows: a text, a fraction (or an indeterminate bar) and
// whether the line is visible at all. The application delegate's progress operations drive it; the
// window listens to its signals. Main thread only.

#include <QtCore/QObject>
#include <QtCore/QString>

class QVProgressState : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
    Q_PROPERTY(double fraction READ fraction NOTIFY fractionChanged)
    Q_PROPERTY(bool indeterminate READ indeterminate NOTIFY indeterminateChanged)
    Q_PROPERTY(bool visible READ visible NOTIFY visibleChanged)

public:
    explicit QVProgressState(QObject* parent = nullptr);

    QString text() const { return m_text; }
    // 0 to 1; kept from the last determinate value while the bar is indeterminate.
    double fraction() const { return m_fraction; }
    bool indeterminate() const { return m_indeterminate; }
    bool visible() const { return m_visible; }

    // Shows the line with this text; a progress below -0.1 makes the bar indeterminate, any other
    // value determinate at that value (clamped to 0...1).
    void showProgress(const QString& message, double progress);
    // Hides the line; text and fraction are cleared.
    void hideProgress();

signals:
    void textChanged(const QString& text);
    void fractionChanged(double fraction);
    void indeterminateChanged(bool indeterminate);
    void visibleChanged(bool visible);
    // After any of the above, once per update.
    void changed();

private:
    QString m_text;
    double m_fraction = 0.0;
    bool m_indeterminate = false;
    bool m_visible = false;
};
