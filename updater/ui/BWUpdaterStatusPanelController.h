#pragma once
// The progress panel of an interactive update: a title, a progress bar (busy while the maximum is
// 0), a status line and one button.

#include "updater/BWUpdaterWindows.h"

#include <QtWidgets/QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

class BWUpdaterStatusPanelController : public QDialog, public BWUpdaterStatusPanel {
    Q_OBJECT
public:
    explicit BWUpdaterStatusPanelController(QWidget* parent = nullptr);

    void show() override;
    bool isVisible() const override { return QDialog::isVisible(); }
    void bringToFront() override;
    void close() override;
    void beginActionWithTitle(const QString& title, double maxProgressValue, const QString& statusText) override;
    void setButtonTitle(const QString& title, std::function<void()> action, bool isDefault) override;
    void setButtonEnabled(bool enabled) override;
    void setProgressValue(double value) override;
    void setMaxProgressValue(double value) override;
    void setStatusText(const QString& text) override;
    void processPendingEvents() override;

    QString title() const;
    QString statusText() const;
    QPushButton* button() const { return m_button; }
    QProgressBar* progressBar() const { return m_progress; }

protected:
    void reject() override; // Escape and the close button act like the panel's button when it cancels

private:
    void updateBar();
    QLabel* m_title = nullptr;
    QLabel* m_status = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_button = nullptr;
    std::function<void()> m_action;
    double m_value = 0;
    double m_max = 0;
    bool m_closing = false;
};
