#pragma once
// Runs modal alerts. The real runner shows a QMessageBox in plain-text format; tests install a
// scripted runner that records each alert and answers with a chosen button.

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace platform {

enum class AlertStyle : unsigned { Warning = 0, Informational = 1, Critical = 2 };

struct AlertRequest {
    QString messageText;      // the headline
    QString informativeText;  // may be empty
    AlertStyle style = AlertStyle::Warning;
    QStringList buttonTitles; // first is the default button
    QWidget* accessoryView = nullptr;
    bool showsSuppressionButton = false;
    QString helpAnchor;
};

struct AlertResponse {
    int buttonIndex = 0;             // 0 for the first button; the modal response is 1000 + index
    bool suppressionChecked = false; // the suppression checkbox ended ticked
};

class AlertRunner {
public:
    virtual ~AlertRunner() = default;
    virtual AlertResponse run(const AlertRequest& request) = 0;

    static AlertRunner& current();
    // Installs a runner (tests); nullptr restores the QMessageBox runner. Returns the previous one.
    static std::shared_ptr<AlertRunner> install(std::shared_ptr<AlertRunner> runner);
};

// Headless runs: writes each alert to the log and answers with the first button.
class LoggingAlertRunner : public AlertRunner {
public:
    AlertResponse run(const AlertRequest& request) override;
};

// Records every alert and answers from a script (default: the first button).
class ScriptedAlertRunner : public AlertRunner {
public:
    AlertResponse run(const AlertRequest& request) override;
    void answerNext(AlertResponse response) { m_script.push_back(response); }
    const std::vector<AlertRequest>& shown() const { return m_shown; }

private:
    std::vector<AlertResponse> m_script;
    std::vector<AlertRequest> m_shown;
};

} // namespace platform
