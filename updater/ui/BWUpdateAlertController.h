#pragma once
// The update alert: the release's title, its notes and update conditions as HTML (no remote loads,
// no scripts; links open in the browser), and the buttons install (0), later (1) and skip (2).

#include "updater/BWUpdaterWindows.h"

#include <QtWidgets/QDialog>

#include <functional>

class QLabel;
class QPushButton;
class QTextBrowser;

class BWUpdateAlertController : public QDialog, public BWUpdateAlert {
    Q_OBJECT
public:
    explicit BWUpdateAlertController(BWUpdaterReleasePtr release, QWidget* parent = nullptr);

    void show(const QString& startButtonTitle, std::function<void(int choice)> finished) override;
    bool isVisible() const override { return QDialog::isVisible(); }
    void bringToFront() override;
    void close() override
    {
        m_ended = true;
        QDialog::close();
    }

    QString titleText() const;
    QTextBrowser* releaseNotesView() const { return m_notes; }
    QTextBrowser* conditionsView() const { return m_conditions; }
    QPushButton* startButton() const { return m_install; }
    void displayReleaseNotes();
    // The HTML shown for data: the bundle's wrapper "updaterReleaseNotes.html" around it when there is one.
    static QString htmlForData(const QByteArray& data, const QString& wrapperResourceName);
    void endWithSenderTag(int tag);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    BWUpdaterReleasePtr m_release;
    QLabel* m_title = nullptr;
    QTextBrowser* m_notes = nullptr;
    QTextBrowser* m_conditions = nullptr;
    QPushButton* m_install = nullptr;
    std::function<void(int)> m_finished;
    bool m_ended = false;
};
