#pragma once
// The updater's windows as its logic sees them: the update alert and the progress panel. The widget
// forms live in updater/ui/; tests use scripted ones.

#include "updater/BWUpdaterRelease.h"

#include <QtCore/QString>
#include <QtCore/QUrl>

#include <functional>
#include <memory>

// Answers of the update alert: the buttons' tags.
enum BWUpdateAlertChoice : int { BWUpdateAlertInstall = 0, BWUpdateAlertLater = 1, BWUpdateAlertSkip = 2 };

class BWUpdateAlert {
public:
    virtual ~BWUpdateAlert() = default;
    // Shows the release's title, notes and conditions and the three buttons; finished gets the tag.
    virtual void show(const QString& startButtonTitle, std::function<void(int choice)> finished) = 0;
    virtual bool isVisible() const = 0;
    virtual void bringToFront() = 0;
    virtual void close() = 0;
};

class BWUpdaterStatusPanel {
public:
    virtual ~BWUpdaterStatusPanel() = default;
    virtual void show() = 0;
    virtual bool isVisible() const = 0;
    virtual void bringToFront() = 0;
    virtual void close() = 0;
    // The progress value stays as it is.
    virtual void beginActionWithTitle(const QString& title, double maxProgressValue, const QString& statusText) = 0;
    virtual void setButtonTitle(const QString& title, std::function<void()> action, bool isDefault) = 0;
    virtual void setButtonEnabled(bool enabled) = 0;
    virtual void setProgressValue(double value) = 0;
    virtual void setMaxProgressValue(double value) = 0;
    virtual void setStatusText(const QString& text) = 0;
    // Lets the panel draw before a step that blocks the main thread.
    virtual void processPendingEvents() {}
};

class BWUpdaterWindows {
public:
    virtual ~BWUpdaterWindows() = default;
    virtual std::unique_ptr<BWUpdateAlert> makeUpdateAlert(const BWUpdaterReleasePtr& release) = 0;
    virtual std::unique_ptr<BWUpdaterStatusPanel> makeStatusPanel() = 0;
    virtual void beep() = 0;
    virtual void requestUserAttention() = 0;
    virtual void openURL(const QUrl& url) = 0;
};
