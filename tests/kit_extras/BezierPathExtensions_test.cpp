/*
 * Checks path shapes by asking whether chosen points lie inside them, and gradient fills by
 * painting on a small transparent image and reading back pixels. This leaves the exact curve
 * elements free to change as long as the outline holds. Degenerate input such as zero heights, NaN
 * and invalid colours is tried beside the normal cases and has to give an empty path, a plain line
 * or an unpainted image.
 */
#include "kit_extras/path/BezierPathExtensions.h"

#include <gtest/gtest.h>

#include <QtGui/QImage>

#include <limits>

using namespace bw::bezierpath;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct Probe {
    QPointF point;
    bool inside;
};

void expectProbes(const QPainterPath& path, std::initializer_list<Probe> probes, const char* what)
{
    // A non-fatal check, so one run reports each wrong point of a shape together with its label.
    for (const Probe& probe : probes)
        EXPECT_EQ(path.contains(probe.point), probe.inside) << what << " at " << probe.point.x() << "," << probe.point.y();
}

QImage canvas()
{
    QImage image(60, 60, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory; the tests that expect alpha 0 outside a path depend
    // on this fill.
    image.fill(Qt::transparent);
    return image;
}

} // namespace

TEST(BezierPathExtensions, PlateHasHalfCircleEnds)
{
    // Zero, negative and NaN sizes give an empty path rather than a distorted one.
    EXPECT_TRUE(bezierPathWithPlateInRect(QRectF(0, 0, 100, 0)).isEmpty());
    EXPECT_TRUE(bezierPathWithPlateInRect(QRectF(0, 0, 100, -4)).isEmpty());
    EXPECT_TRUE(bezierPathWithPlateInRect(QRectF(0, 0, kNaN, 20)).isEmpty());
    const QPainterPath plate = bezierPathWithPlateInRect(QRectF(0, 0, 100, 20));
    const QRectF bounds = plate.boundingRect();
    EXPECT_NEAR(bounds.left(), 0, 1e-6);
    EXPECT_NEAR(bounds.right(), 100, 1e-6);
    EXPECT_NEAR(bounds.height(), 20, 1e-6);
    // The ends have radius 10 around (10, 10) and (90, 10). The point (1.5, 2) is 8.5 and 8 away
    // from the left centre, and 72.25 + 64 = 136.25 exceeds 100, so it is outside; (1, 10) is 9
    // away and inside.
    expectProbes(plate, {{{1, 10}, true}, {{99, 10}, true}, {{50, 1}, true}, {{10, 19}, true},
                            {{1.5, 2}, false}, {{98.5, 18}, false}, {{90, 10}, true}, {{10, 10}, true}},
        "plate");
    QPainterPath appended = bezierPathWithPlateInRect(QRectF(0, 0, 10, 10));
    // Appending a plate without height must leave the existing path untouched.
    appendBezierPathWithPlateInRect(appended, QRectF(0, 0, 5, 0));
    EXPECT_EQ(appended, bezierPathWithPlateInRect(QRectF(0, 0, 10, 10)));
}

TEST(BezierPathExtensions, TrianglesPointWhereTheirOrientationSays)
{
    const QRectF rect(0, 0, 100, 100);
    struct Case {
        int orientation;
        QPointF tip;       // near the tip: inside
        QPointF besideTip; // a corner beside the tip: outside
    };
    const Case cases[] = {
        {0, {50, 5}, {5, 5}},     // up
        {1, {50, 95}, {5, 95}},   // down
        {2, {5, 50}, {5, 5}},     // left
        {3, {95, 50}, {95, 5}},   // right
        {7, {95, 50}, {95, 5}},   // any other value: right
        {-1, {95, 50}, {95, 5}},
    };
    for (const Case& c : cases) {
        const QPainterPath triangle = bezierPathWithTriangleInRect(rect, c.orientation);
        EXPECT_TRUE(triangle.contains(c.tip)) << c.orientation;
        EXPECT_FALSE(triangle.contains(c.besideTip)) << c.orientation;
        // One move and three lines: the closing side counts as an element too.
        EXPECT_EQ(triangle.elementCount(), 4) << c.orientation;
    }
    EXPECT_EQ(bezierPathWithTriangleInRect(rect, 7), bezierPathWithTriangleInRect(rect, 3));
    EXPECT_TRUE(bezierPathWithTriangleInRect(QRectF(kNaN, 0, 1, 1), 0).isEmpty());
}

TEST(BezierPathExtensions, RoundedShapes)
{
    const QRectF rect(0, 0, 100, 50);
    expectProbes(bezierPathForRectWithRoundedTopCorners(rect, 10),
        {{{1, 1}, false}, {{99, 1}, false}, {{1, 49}, true}, {{99, 49}, true}, {{50, 25}, true}, {{50, 1}, true}},
        "rounded top corners");
    for (const QPainterPath& path : {bezierPathWithRoundRectInRect(rect, 10), bezierPathWithRoundedRect(rect, 10)}) {
        // The corner centre is (10, 10) with radius 10. For (1, 1) the squared distance is 81 + 81
        // = 162, above 100 and so outside; for (4, 4) it is 36 + 36 = 72 and inside.
        expectProbes(path,
            {{{1, 1}, false}, {{99, 1}, false}, {{1, 49}, false}, {{99, 49}, false}, {{50, 25}, true},
                {{1, 25}, true}, {{50, 1}, true}, {{4, 4}, true}},
            "round rect");
        EXPECT_NEAR(path.boundingRect().width(), 100, 1e-6);
        EXPECT_NEAR(path.boundingRect().height(), 50, 1e-6);
    }
    EXPECT_TRUE(bezierPathWithRoundRectInRect(QRectF(0, 0, kNaN, 1), 2).isEmpty());
    EXPECT_TRUE(bezierPathWithRoundedRect(rect, std::numeric_limits<float>::infinity()).isEmpty());
    // A radius of 0 is a plain rectangle.
    EXPECT_TRUE(bezierPathWithRoundRectInRect(rect, 0).contains(QPointF(0.5, 0.5)));
}

TEST(BezierPathExtensions, ArcToPointFallsBackToALineWithoutAnAngle)
{
    QPainterPath path(QPointF(0, 0));
    // The three points lie on one line, so there is no corner to round: the path goes to the first
    // point and stops there, short of the second.
    appendArcToPoint(path, QPointF(10, 0), QPointF(20, 0), 5); // straight on
    EXPECT_EQ(path.currentPosition(), QPointF(10, 0));
    QPainterPath corner(QPointF(0, 0));
    // A right angle with radius 5 touches the sides at (5, 0) and (10, 5), and the path ends at
    // the second of these.
    appendArcToPoint(corner, QPointF(10, 0), QPointF(10, 10), 5);
    EXPECT_NEAR(corner.currentPosition().x(), 10, 1e-6);
    EXPECT_NEAR(corner.currentPosition().y(), 5, 1e-6);
    QPainterPath nan(QPointF(0, 0));
    appendArcToPoint(nan, QPointF(10, 0), QPointF(10, 10), kNaN);
    EXPECT_EQ(nan.currentPosition(), QPointF(10, 0));
}

TEST(BezierPathExtensions, ShadingFunctions)
{
    const GradientRecord record = gradientRecord(QColor::fromRgbF(1, 0, 0, 1), QColor::fromRgbF(0, 0, 1, 0.5));
    // Elements 0 to 3 hold the first colour, 4 to 7 the second and 8 to 11 the second minus the
    // first. Red gives 0 - 1 = -1 and alpha 0.5 - 1 = -0.5.
    EXPECT_EQ(record.values[8], -1.0f);
    EXPECT_NEAR(record.values[11], -0.5f, 1e-4);
    struct Case {
        float t;
        std::array<float, 4> linear;
        std::array<float, 4> bilinear;
    };
    // The linear colour is start + t * difference, so alpha at 0.25 is 1 - 0.25 * 0.5 = 0.875. The
    // bilinear one reaches the second colour at 0.5 and returns, so 0.25 and 0.75 both give the
    // halfway mix.
    const Case cases[] = {
        {0.0f, {1, 0, 0, 1}, {1, 0, 0, 1}},
        {0.25f, {0.75f, 0, 0.25f, 0.875f}, {0.5f, 0, 0.5f, 0.75f}},
        {0.5f, {0.5f, 0, 0.5f, 0.75f}, {0, 0, 1, 0.5f}},
        {0.75f, {0.25f, 0, 0.75f, 0.625f}, {0.5f, 0, 0.5f, 0.75f}},
        {1.0f, {0, 0, 1, 0.5f}, {1, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        const auto linear = linearShadedColor(record, c.t);
        const auto bilinear = bilinearShadedColor(record, c.t);
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(linear[i], c.linear[i], 1e-4) << c.t;
            EXPECT_NEAR(bilinear[i], c.bilinear[i], 1e-4) << c.t;
        }
    }
    // An invalid colour is taken as fully transparent, hence alpha 0, while the valid white keeps
    // its alpha of 1.
    const GradientRecord invalid = gradientRecord(QColor(), Qt::white);
    EXPECT_EQ(invalid.values[3], 0.0f);
    EXPECT_EQ(invalid.values[7], 1.0f);
}

TEST(BezierPathExtensions, LinearFillRunsFromTheBottomEdgeToTheTopAndStaysInsideThePath)
{
    QImage image = canvas();
    QPainterPath path;
    path.addRect(QRectF(0, 10, 50, 40));
    {
        // The inner scope ends the painter before the pixels are read.
        QPainter painter(&image);
        linearGradientFill(painter, path, Qt::red, Qt::blue);
    }
    // The path covers rows 10 to 49, so these two are its outermost rows. The first colour belongs
    // at the bottom although y grows downwards.
    const QRgb bottom = image.pixel(25, 49);
    const QRgb top = image.pixel(25, 10);
    EXPECT_GT(qRed(bottom), 245);
    EXPECT_LT(qBlue(bottom), 10);
    EXPECT_GT(qBlue(top), 245);
    EXPECT_LT(qRed(top), 10);
    const QRgb middle = image.pixel(25, 30);
    // The centre of row 30 is 19.5 of 40 rows up from the bottom, which gives a red of about 131;
    // the tolerance of 8 leaves room for this and for rounding.
    EXPECT_NEAR(qRed(middle), 128, 8);
    for (const QPoint outside : {QPoint(55, 30), QPoint(25, 5), QPoint(25, 55)})
        EXPECT_EQ(qAlpha(image.pixel(outside)), 0);
}

TEST(BezierPathExtensions, BilinearFillHasTheInnerColourAtBothEdges)
{
    QImage image = canvas();
    QPainterPath path;
    path.addRect(QRectF(0, 10, 50, 40));
    {
        QPainter painter(&image);
        bilinearGradientFill(painter, path, Qt::red, Qt::blue); // outer red, inner blue
    }
    // The second argument shows at both edges and the first in the middle.
    EXPECT_GT(qBlue(image.pixel(25, 10)), 245);
    EXPECT_GT(qBlue(image.pixel(25, 49)), 245);
    EXPECT_GT(qRed(image.pixel(25, 30)), 240);
    EXPECT_EQ(qAlpha(image.pixel(55, 30)), 0);

    QImage empty = canvas();
    {
        QPainter painter(&empty);
        // These four fills share one image, and none may leave a visible mark at the probed pixel:
        // an empty path, invalid colours, a missing shading function, and a function that returns
        // NaN and out-of-range channels with alpha 0.
        bilinearGradientFill(painter, QPainterPath(), Qt::red, Qt::blue);
        linearGradientFill(painter, path, QColor(), QColor());         // transparent black
        customVerticalFill(painter, path, ShadingFunction(), Qt::red, Qt::red);
        customVerticalFill(painter, path,
            [](const GradientRecord&, float) { return std::array<float, 4>{kNaN, 2.0f, -1.0f, 0.0f}; }, Qt::red,
            Qt::red);
    }
    EXPECT_EQ(qAlpha(empty.pixel(25, 30)), 0);
}
