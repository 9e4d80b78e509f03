/*
 * Draws a ring of twelve fading spokes whose darkest one moves on with each tick of a timer.
 * Starting and stopping act on the timer alone, so a stopped spinner stays visible at its last
 * step and resumes from there.
 */
#include "kit_extras/widgets/BWProgressSpinner.h"

#include <QtCore/QTimer>
#include <QtGui/QPainter>

namespace {
constexpr int kSpokes = 12;
}

BWProgressSpinner::BWProgressSpinner(QWidget* parent)
    : QWidget(parent)
    , m_timer(new QTimer(this))
{
    m_timer->setInterval(80);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // Twelve steps of 80 ms make one turn in 960 ms.
        m_step = (m_step + 1) % kSpokes;
        update();
    });
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    resize(sizeHint());
}

void BWProgressSpinner::startAnimation()
{
    m_timer->start();
}

void BWProgressSpinner::stopAnimation()
{
    m_timer->stop();
}

bool BWProgressSpinner::isAnimating() const
{
    return m_timer->isActive();
}

QSize BWProgressSpinner::sizeHint() const
{
    return QSize(16, 16);
}

void BWProgressSpinner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = qMin(width(), height());
    painter.translate(width() / 2.0, height() / 2.0);
    QColor colour = palette().color(QPalette::WindowText);
    QPen pen(colour, qMax<qreal>(1.5, side / 10.0), Qt::SolidLine, Qt::RoundCap);
    for (int i = 0; i < kSpokes; ++i) {
        // The spoke at the current step is darkest; the ones behind it fade.
        const int age = (m_step - i + kSpokes) % kSpokes;
        // Opacity falls evenly from 1.0 at age 0 to 0.2 at age 11, so the oldest spoke is still
        // visible.
        colour.setAlphaF(float(1.0 - 0.8 * age / (kSpokes - 1)));
        pen.setColor(colour);
        painter.setPen(pen);
        painter.drawLine(QPointF(0, -side * 0.25), QPointF(0, -side * 0.45));
        // The rotation adds up over the loop, so spoke i is drawn at i × 30 degrees clockwise from
        // the top.
        painter.rotate(360.0 / kSpokes);
    }
}
