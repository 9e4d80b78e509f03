/*
 * Plays a short sideways animation on a window's position and returns it while it runs.
 */
#include "kit_extras/widgets/WindowShake.h"

#include <QtCore/QPropertyAnimation>
#include <QtWidgets/QWidget>

namespace bw::window {

QPropertyAnimation* shakeWindow(QWidget* window)
{
    if (!window)
        return nullptr;
    const QPoint start = window->pos();
    // A window 800 wide moves 10 pixels to each side.
    const int shift = qRound(0.0125 * window->width());
    auto* animation = new QPropertyAnimation(window, "pos", window);
    animation->setDuration(250);
    // Key frames evenly spaced along the path: start, left, right, left, right, start.
    const QPoint frames[] = {start, start - QPoint(shift, 0), start + QPoint(shift, 0), start - QPoint(shift, 0),
        start + QPoint(shift, 0), start};
    for (int i = 0; i < 6; ++i)
        animation->setKeyValueAt(i / 5.0, frames[i]);
    // The animation deletes itself when it ends, so callers must not use the returned pointer
    // after that.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    return animation;
}

} // namespace bw::window
