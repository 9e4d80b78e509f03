#pragma once
// Path shapes (plates with half-circle ends, rounded rectangles, a rectangle with rounded top
// corners, triangles) and vertical gradient fills of a path.
//
// Rectangles are in Qt's coordinates (y grows downwards); "top" is the top of the shape as shown, and
// the gradients run from the bottom edge of the path's bounds (t = 0) to its top edge (t = 1).

#include <QtCore/QRectF>
#include <QtGui/QColor>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <array>
#include <functional>

namespace bw::bezierpath {

// What a shading function reads: the first colour's red, green, blue, alpha, the second's, and the
// four differences second minus first.
struct GradientRecord {
    std::array<float, 12> values{};
};
// Maps t in 0...1 to red, green, blue and alpha.
using ShadingFunction = std::function<std::array<float, 4>(const GradientRecord&, float t)>;

GradientRecord gradientRecord(const QColor& first, const QColor& second);
// first + t × difference.
std::array<float, 4> linearShadedColor(const GradientRecord& record, float t);
// first + s × difference with s = 2t up to t = 0.5 and 2 − 2t above: the first colour at both ends and
// the second in the middle.
std::array<float, 4> bilinearShadedColor(const GradientRecord& record, float t);

enum TriangleOrientation { TrianglePointsUp = 0, TrianglePointsDown = 1, TrianglePointsLeft = 2,
    TrianglePointsRight = 3 };

// A bar whose left and right ends are half circles of radius height / 2; nothing for a height of 0 or
// below.
QPainterPath bezierPathWithPlateInRect(const QRectF& rect);
void appendBezierPathWithPlateInRect(QPainterPath& path, const QRectF& rect);
// Qt's rounded rectangle with the radius for both roundings.
QPainterPath bezierPathWithRoundedRect(const QRectF& rect, float cornerRadius);
void appendBezierPathWithRoundedRect(QPainterPath& path, const QRectF& rect, float cornerRadius);
// The two top corners rounded, the bottom ones square.
QPainterPath bezierPathForRectWithRoundedTopCorners(const QRectF& rect, float cornerRadius);
// A triangle filling the rectangle; an orientation other than 0, 1 or 2 points right.
QPainterPath bezierPathWithTriangleInRect(const QRectF& rect, int orientation);
void appendBezierPathWithTriangleInRect(QPainterPath& path, const QRectF& rect, int orientation);
// Four corners rounded by tangent arcs of the radius.
QPainterPath bezierPathWithRoundRectInRect(const QRectF& rect, float radius);

// Appends an arc of the radius that touches the line from the current point to the corner and the
// line from the corner to next (a straight line to the corner when they do not make an angle).
void appendArcToPoint(QPainterPath& path, const QPointF& corner, const QPointF& next, qreal radius);

// Fills the path on the painter: the start colour at the bottom edge, the end colour at the top.
void linearGradientFill(QPainter& painter, const QPainterPath& path, const QColor& startColor,
    const QColor& endColor);
// The inner colour at the bottom and top edges, the outer colour at mid-height.
void bilinearGradientFill(QPainter& painter, const QPainterPath& path, const QColor& outerColor,
    const QColor& innerColor);
// The common step: colours outside RGB (invalid ones) count as transparent black.
void customVerticalFill(QPainter& painter, const QPainterPath& path, const ShadingFunction& shading,
    const QColor& firstColor, const QColor& secondColor);

} // namespace bw::bezierpath
