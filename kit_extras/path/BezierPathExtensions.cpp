/*
 * Builds QPainterPath outlines and fills them with vertical gradients. The append functions add a
 * subpath to the caller's path, and most of the functions that return a path call them on an empty
 * one. Both gradient fills go through customVerticalFill(), which samples a shading function over
 * a GradientRecord into the stops of a Qt gradient. A rectangle with a NaN or infinite value adds
 * nothing to a path.
 */
#include "kit_extras/path/BezierPathExtensions.h"

#include <QtGui/QLinearGradient>

#include <algorithm>
#include <cmath>

namespace bw::bezierpath {

namespace {

bool finite(const QRectF& rect)
{
    return std::isfinite(rect.x()) && std::isfinite(rect.y()) && std::isfinite(rect.width())
        && std::isfinite(rect.height());
}

// Qt measures arc angles counter-clockwise as shown, with y growing downwards.
qreal angleOf(const QPointF& point, const QPointF& centre)
{
    // The y difference is negated to turn downward y into Qt's angles: a point straight above the
    // centre, at (0, -1) from it, gives atan2(1, 0), which is 90 degrees.
    return std::atan2(-(point.y() - centre.y()), point.x() - centre.x()) * 180.0 / M_PI;
}

// Stops of a piecewise linear shading: every 1/32 holds the breaks at 0, 0.5 and 1 exactly.
constexpr int kStops = 32;

} // namespace

GradientRecord gradientRecord(const QColor& first, const QColor& second)
{
    GradientRecord record;
    const auto components = [](const QColor& color) -> std::array<float, 4> {
        if (!color.isValid())
            return {0, 0, 0, 0};
        // Converted first so that HSV or CMYK colours also yield RGB parts.
        const QColor rgb = color.toRgb();
        return {rgb.redF(), rgb.greenF(), rgb.blueF(), rgb.alphaF()};
    };
    const auto a = components(first);
    const auto b = components(second);
    // With red 0.2 in the first colour and 0.8 in the second, values[0] is 0.2, values[4] is 0.8
    // and values[8] is 0.6.
    for (int i = 0; i < 4; ++i) {
        record.values[i] = a[i];
        record.values[4 + i] = b[i];
        record.values[8 + i] = b[i] - a[i];
    }
    return record;
}

std::array<float, 4> linearShadedColor(const GradientRecord& record, float t)
{
    std::array<float, 4> out{};
    for (int i = 0; i < 4; ++i)
        out[i] = record.values[i] + t * record.values[8 + i];
    return out;
}

std::array<float, 4> bilinearShadedColor(const GradientRecord& record, float t)
{
    // Folds t around the middle: 0.25 and 0.75 both give s = 0.5, and 0.5 gives s = 1.
    const float s = t <= 0.5f ? 2.0f * t : 2.0f - 2.0f * t;
    std::array<float, 4> out{};
    for (int i = 0; i < 4; ++i)
        out[i] = record.values[i] + s * record.values[8 + i];
    return out;
}

QPainterPath bezierPathWithPlateInRect(const QRectF& rect)
{
    QPainterPath path;
    appendBezierPathWithPlateInRect(path, rect);
    return path;
}

void appendBezierPathWithPlateInRect(QPainterPath& path, const QRectF& rect)
{
    // Written as a negated comparison so that a NaN height is refused as well.
    if (!(rect.height() > 0) || !finite(rect))
        return;
    const float x = float(rect.x());
    const float y = float(rect.y());
    const float r = float(rect.height() / 2.0);
    const double w = rect.width();
    // For a rectangle 100 wide and 20 high at the origin, r is 10. The first arc runs from (10, 0)
    // round the left end to (10, 20). The second arcTo draws the bottom edge to (90, 20) by itself
    // and goes round the right end to (90, 0); closing the subpath draws the top edge.
    path.moveTo(x + r, y);
    path.arcTo(QRectF(x, y, 2.0 * r, 2.0 * r), 90, 180);
    path.arcTo(QRectF(x + w - 2.0 * r, y, 2.0 * r, 2.0 * r), 270, 180);
    path.closeSubpath();
}

QPainterPath bezierPathWithRoundedRect(const QRectF& rect, float cornerRadius)
{
    QPainterPath path;
    appendBezierPathWithRoundedRect(path, rect, cornerRadius);
    return path;
}

void appendBezierPathWithRoundedRect(QPainterPath& path, const QRectF& rect, float cornerRadius)
{
    if (!finite(rect) || !std::isfinite(cornerRadius))
        return;
    // Qt limits the radius to half of each side and adds a plain rectangle for a radius of 0 or
    // below.
    path.addRoundedRect(rect, cornerRadius, cornerRadius);
}

QPainterPath bezierPathForRectWithRoundedTopCorners(const QRectF& rect, float cornerRadius)
{
    QPainterPath path;
    if (!finite(rect) || !std::isfinite(cornerRadius))
        return path;
    const double x = float(rect.x());
    const double y = float(rect.y());
    const double w = rect.width();
    const double h = rect.height();
    const double r = cornerRadius;
    // With a radius of 10 in a 100 by 50 rectangle at the origin, the bottom edge ends at (100,
    // 50). The first arcTo adds the line up to (100, 10) and curves to (90, 0); the second adds
    // the top edge to (10, 0) and curves to (0, 10).
    path.moveTo(x, y + h);
    path.lineTo(x + w, y + h);
    path.arcTo(QRectF(x + w - 2 * r, y, 2 * r, 2 * r), 0, 90);
    path.arcTo(QRectF(x, y, 2 * r, 2 * r), 90, 90);
    path.lineTo(x, y + h);
    path.closeSubpath();
    return path;
}

QPainterPath bezierPathWithTriangleInRect(const QRectF& rect, int orientation)
{
    QPainterPath path;
    appendBezierPathWithTriangleInRect(path, rect, orientation);
    return path;
}

void appendBezierPathWithTriangleInRect(QPainterPath& path, const QRectF& rect, int orientation)
{
    if (!finite(rect))
        return;
    // A negative width or height is turned round here, so that top is the smaller y and the
    // orientations keep their meaning.
    const QRectF r = rect.normalized();
    const double left = r.left();
    const double right = r.right();
    const double top = r.top();
    const double bottom = r.bottom();
    const double midX = (left + right) * 0.5;
    const double midY = (top + bottom) * 0.5;
    QPointF points[3];
    switch (orientation) {
    case TrianglePointsUp:
        points[0] = {left, bottom}; points[1] = {midX, top}; points[2] = {right, bottom};
        break;
    case TrianglePointsDown:
        points[0] = {left, top}; points[1] = {midX, bottom}; points[2] = {right, top};
        break;
    case TrianglePointsLeft:
        points[0] = {right, top}; points[1] = {right, bottom}; points[2] = {left, midY};
        break;
    default:
        points[0] = {left, bottom}; points[1] = {left, top}; points[2] = {right, midY};
        break;
    }
    path.moveTo(points[0]);
    path.lineTo(points[1]);
    path.lineTo(points[2]);
    path.closeSubpath();
}

// Finds the circle from the angle theta at the corner: the tangent points lie radius / tan(theta /
// 2) along each line, and the centre lies radius / sin(theta / 2) along the bisector. For a right
// angle and radius 10 these are 10 and about 14.14. The distance is not limited to the length of
// the lines, so too large a radius puts the tangent points beyond their ends.
void appendArcToPoint(QPainterPath& path, const QPointF& corner, const QPointF& next, qreal radius)
{
    const QPointF current = path.currentPosition();
    const QPointF v1 = current - corner;
    const QPointF v2 = next - corner;
    const qreal len1 = std::hypot(v1.x(), v1.y());
    const qreal len2 = std::hypot(v2.x(), v2.y());
    if (!(radius > 0) || !std::isfinite(radius) || len1 == 0 || len2 == 0) {
        path.lineTo(corner);
        return;
    }
    const QPointF u1 = v1 / len1;
    const QPointF u2 = v2 / len2;
    // Rounding can push the dot product slightly past 1 or -1, where acos would return NaN.
    const qreal cosTheta = std::clamp(u1.x() * u2.x() + u1.y() * u2.y(), -1.0, 1.0);
    const qreal theta = std::acos(cosTheta);
    // At an angle of 0 the tangent below is zero, and at 180 degrees the two unit vectors cancel,
    // so there is no bisector to normalise.
    if (theta < 1e-9 || M_PI - theta < 1e-9) {
        path.lineTo(corner);
        return;
    }
    const qreal distance = radius / std::tan(theta / 2.0);
    const QPointF t1 = corner + u1 * distance;
    const QPointF t2 = corner + u2 * distance;
    QPointF bisector = u1 + u2;
    bisector /= std::hypot(bisector.x(), bisector.y());
    const QPointF centre = corner + bisector * (radius / std::sin(theta / 2.0));
    path.lineTo(t1);
    const qreal start = angleOf(t1, centre);
    qreal sweep = angleOf(t2, centre) - start;
    // Takes the short way round. In the top left corner the start angle may come out as 180 or
    // -180 and the end angle as 90; the differences -90 and 270 both become -90.
    while (sweep > 180.0)
        sweep -= 360.0;
    while (sweep < -180.0)
        sweep += 360.0;
    path.arcTo(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), start, sweep);
}

QPainterPath bezierPathWithRoundRectInRect(const QRectF& rect, float radius)
{
    QPainterPath path;
    if (!finite(rect) || !std::isfinite(radius))
        return path;
    const double x = rect.x();
    const double y = rect.y();
    const double w = rect.width();
    const double h = rect.height();
    // Starts at the first tangent point, because each call below measures its angle from the
    // current position, which must lie on the edge leading to its corner. With radius 0 each call
    // falls back to a line, which leaves a plain rectangle.
    path.moveTo(x, y + radius);
    appendArcToPoint(path, {x, y}, {x + w, y}, radius);
    appendArcToPoint(path, {x + w, y}, {x + w, y + h}, radius);
    appendArcToPoint(path, {x + w, y + h}, {x, y + h}, radius);
    appendArcToPoint(path, {x, y + h}, {x, y}, radius);
    path.closeSubpath();
    return path;
}

void customVerticalFill(QPainter& painter, const QPainterPath& path, const ShadingFunction& shading,
    const QColor& firstColor, const QColor& secondColor)
{
    if (path.isEmpty() || !shading)
        return;
    const QRectF bounds = path.boundingRect();
    if (!finite(bounds))
        return;
    const GradientRecord record = gradientRecord(firstColor, secondColor);
    QLinearGradient gradient(QPointF(0, bounds.bottom()), QPointF(0, bounds.top()));
    // Takes 33 samples, and i = 16 hits t = 0.5, the turning point of the bilinear shading. Qt
    // interpolates between them, so detail finer than 1/32 in another shading is lost.
    for (int i = 0; i <= kStops; ++i) {
        const float t = float(i) / kStops;
        const auto c = shading(record, t);
        // A caller's shading may return values outside 0 to 1. NaN needs its own test because
        // std::clamp would pass it through.
        const auto unit = [](float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); };
        gradient.setColorAt(t, QColor::fromRgbF(unit(c[0]), unit(c[1]), unit(c[2]), unit(c[3])));
    }
    painter.save();
    painter.fillPath(path, gradient);
    painter.restore();
}

void linearGradientFill(QPainter& painter, const QPainterPath& path, const QColor& startColor,
    const QColor& endColor)
{
    customVerticalFill(painter, path, linearShadedColor, startColor, endColor);
}

void bilinearGradientFill(QPainter& painter, const QPainterPath& path, const QColor& outerColor,
    const QColor& innerColor)
{
    // The inner colour goes first because the bilinear shading shows the first colour at both
    // edges.
    customVerticalFill(painter, path, bilinearShadedColor, innerColor, outerColor);
}

} // namespace bw::bezierpath
