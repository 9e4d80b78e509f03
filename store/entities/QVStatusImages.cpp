/*
 * Paints a base image and up to two badges onto a transparent canvas and keeps the result for the
 * next request. There are two caches: source images by name, and finished icons by a key made of
 * the name and the three flags. A new loader makes both stale, a new pixel ratio just the finished
 * icons. The methods here assert the main thread, as neither cache has a lock.
 */
#include "store/entities/QVStatusImages.h"

#include "platform/MainThread.h"
#include "store/entities/TransactionValues.h"

#include "platform/Bundle.h"

#include <QtGui/QPainter>

QVStatusImages& QVStatusImages::shared()
{
    QV_ASSERT_MAIN_THREAD();
    static QVStatusImages instance;
    return instance;
}

void QVStatusImages::setDevicePixelRatio(qreal ratio)
{
    QV_ASSERT_MAIN_THREAD();
    // Zero, negative and NaN ratios all fail the test and become 1.0.
    m_devicePixelRatio = ratio > 0 ? ratio : 1.0;
    // The cache key does not contain the ratio, so icons drawn at the old one would still be
    // served.
    m_cache.clear();
}

void QVStatusImages::setLoader(Loader loader)
{
    QV_ASSERT_MAIN_THREAD();
    m_loader = std::move(loader);
    m_named.clear();
    m_cache.clear();
}

QImage QVStatusImages::named(const QString& name)
{
    QV_ASSERT_MAIN_THREAD();
    const auto it = m_named.constFind(name);
    if (it != m_named.constEnd())
        return *it;
    QImage image;
    if (m_loader) {
        image = m_loader(name);
    } else {
        const QString path = platform::Bundle::mainBundle().pathForResource(name, QStringLiteral("png"));
        if (!path.isEmpty())
            image.load(path);
    }
    // A name without an image is remembered as a null image, so it is not looked for again until
    // the loader changes.
    m_named.insert(name, image);
    return image;
}

QImage QVStatusImages::imageForName(const QString& name, bool pending, bool message, bool paid)
{
    QV_ASSERT_MAIN_THREAD();
    const QString key = qv::transaction::statusImageKey(name, pending, message, paid);
    const auto cached = m_cache.constFind(key);
    if (cached != m_cache.constEnd())
        return *cached;

    // Qt draws top-down: the base sits at the bottom of the 36 x 34 icon, the paid or pending badge
    // at its bottom right and the message badge at its top right.
    constexpr qreal kWidth = 36, kHeight = 34;
    // Fractions of a pixel are cut off: ratio 2 gives 72 x 68 pixels, ratio 1.25 gives 45 x 42.
    QImage image(QSize(int(kWidth * m_devicePixelRatio), int(kHeight * m_devicePixelRatio)),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(m_devicePixelRatio);
    image.fill(Qt::transparent);
    {
        // The enclosing block ends the painter before the image is cached and returned.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The part (0, 0, size) of the source, in its own points, with its bottom-left corner at
        // (x, y) counted from the icon's bottom-left corner.
        auto draw = [&](qreal x, qreal y, const QImage& source, QSizeF size) {
            const qreal scale = source.devicePixelRatio();
            const QSizeF available = source.size().toSizeF() / scale;
            // A source smaller than the wanted size is drawn at its own size, not stretched.
            size = size.boundedTo(available);
            // Turns the bottom-up y into Qt's top-down one: the base, 32 high at y 0, starts at 34
            // - 0 - 32 = 2. The source rectangle is in pixels, so a source 40 points high at ratio
            // 2 is read from row (40 - 32) * 2 = 16.
            painter.drawImage(QRectF(QPointF(x, kHeight - y - size.height()), size), source,
                              QRectF(QPointF(0, available.height() - size.height()) * scale, size * scale));
        };
        const QImage base = named(name);
        if (!base.isNull())
            draw(2, 0, base, QSizeF(32, 32));
        const QString overlay = paid ? QStringLiteral("billPaid") : (pending ? QStringLiteral("pending") : QString());
        if (!overlay.isEmpty()) {
            const QImage badge = named(overlay);
            if (!badge.isNull())
                draw(22, 0, badge, QSizeF(15, 14));
        }
        if (message) {
            const QImage badge = named(QStringLiteral("message"));
            if (!badge.isNull())
                draw(20, 19, badge, badge.size().toSizeF() / badge.devicePixelRatio());
        }
    }
    m_cache.insert(key, image);
    return image;
}
