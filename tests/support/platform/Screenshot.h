#pragma once
// Windows shown by the gui tests double as the program's screenshots: when QUORVEL_SCREENSHOT_DIR
// is set (scripts/screenshots.sh sets it), saveScreenshot writes the widget as <name>.png there.

#include <QtCore/QString>

class QWidget;

namespace testsupport {

// True when screenshots are wanted in this run.
bool screenshotsWanted();
// Lays out and paints the widget's window, then writes it; does nothing unless screenshots are
// wanted. Returns false only when writing failed.
bool saveScreenshot(QWidget* widget, const QString& name);

} // namespace testsupport
