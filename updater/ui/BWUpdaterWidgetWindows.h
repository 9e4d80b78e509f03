/*
 * Lets the updater work through abstract window interfaces while Qt supplies the dialogs, the
 * sound and the opening of links.
 */
#pragma once
// The updater's windows as Qt widgets.

#include "updater/BWUpdaterWindows.h"

class BWUpdaterWidgetWindows : public BWUpdaterWindows {
public:
    std::unique_ptr<BWUpdateAlert> makeUpdateAlert(const BWUpdaterReleasePtr& release) override;
    std::unique_ptr<BWUpdaterStatusPanel> makeStatusPanel() override;
    void beep() override;
    void requestUserAttention() override;
    void openURL(const QUrl& url) override;
};
