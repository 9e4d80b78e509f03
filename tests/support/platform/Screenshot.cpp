#include "tests/support/platform/Screenshot.h"

#include <QtCore/QDir>
#include <QtGui/QPixmap>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

namespace testsupport {

bool screenshotsWanted()
{
    return !qEnvironmentVariableIsEmpty("QUORVEL_SCREENSHOT_DIR");
}

bool saveScreenshot(QWidget* widget, const QString& name)
{
    if (!screenshotsWanted() || !widget)
        return true;
    const QString folder = qEnvironmentVariable("QUORVEL_SCREENSHOT_DIR");
    QDir().mkpath(folder);
    QWidget* window = widget->window();
    if (!window->isVisible())
        window->show();
    // Two rounds of events: the first lays out, the second paints what layout changed.
    QApplication::processEvents();
    QApplication::processEvents();
    return window->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")), "PNG");
}

} // namespace testsupport
