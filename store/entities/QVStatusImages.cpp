#include "store/entities/QVStatusImages.h"

#include "store/entities/TransactionValues.h"

#include "platform/Bundle.h"

#include <QtGui/QPainter>

QVStatusImages& QVStatusImages::shared()
{
    static QVStatusImages instance;
    return instance;
}

void QVStatusImages::setLoader(Loader loader)
{
    m_loader = std::move(loader);
    m_named.clear();
    m_cache.clear();
}

QImage QVStatusImages::named(const QString& name)
{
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
    m_named.insert(name, image);
    return image;
}

QImage QVStatusImages::imageForName(const QString& name, bool pending, bool message, bool paid)
{
    const QString key = qv::transaction::statusImageKey(name, pending, message, paid);
    const auto cached = m_cache.constFind(key);
    if (cached != m_cache.constEnd())
        return *cached;

    QImage image(36, 34, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setOpacity(1.0);
        const QImage base = named(name);
        if (!base.isNull())
            painter.drawImage(QPoint(2, 0), base, QRect(0, 0, 32, 32));
        const QString overlay = paid ? QStringLiteral("billPaid") : (pending ? QStringLiteral("pending") : QString());
        if (!overlay.isEmpty()) {
            const QImage badge = named(overlay);
            if (!badge.isNull())
                painter.drawImage(QPoint(22, 0), badge, QRect(0, 0, 15, 14));
        }
        if (message) {
            const QImage badge = named(QStringLiteral("message"));
            if (!badge.isNull())
                painter.drawImage(QPoint(20, 19), badge);
        }
    }
    m_cache.insert(key, image);
    return image;
}
