/*
 * Turns icon names into paths in the built-in resources and loads them either as a QIcon or as a
 * QImage rendered at a given pixel ratio. resourcePath is the shared way in, and it registers the
 * resources before any path is used.
 */
#include "app/style/QVIcons.h"

#include "store/entities/QVStatusImages.h"

#include <QtCore/QFile>
#include <QtGui/QPainter>
#include <QtSvg/QSvgRenderer>

// Stands outside the namespace because Q_INIT_RESOURCE does not work inside one.
static void initIconResources()
{
    Q_INIT_RESOURCE(icons);
}

namespace app::style {

namespace {

QString resourcePath(const QString& name)
{
    initIconResources();
    return QStringLiteral(":/icons/%1.svg").arg(name);
}

} // namespace

QIcon icon(IconName name)
{
    switch (name) {
    case IconName::Application: return QIcon(resourcePath(QStringLiteral("quorvel")));
    case IconName::Account: return QIcon(resourcePath(QStringLiteral("account")));
    case IconName::SmartFolder: return QIcon(resourcePath(QStringLiteral("smartfolder")));
    }
    return {};
}

QIcon themedIcon(const QString& themeName, const QString& ownName)
{
    const QIcon own(resourcePath(ownName));
    return themeName.isEmpty() ? own : QIcon::fromTheme(themeName, own);
}

QImage svgImage(const QString& name, qreal devicePixelRatio)
{
    const QString path = resourcePath(name);
    if (!QFile::exists(path))
        return {};
    QSvgRenderer renderer(path);
    if (!renderer.isValid())
        return {};
    const QSize size = renderer.defaultSize();
    // Sized in device pixels: a 16 by 16 drawing at ratio 2 gives 32 by 32. The ratio is set on
    // the image only after painting, so the renderer fills all of those pixels.
    QImage image(size * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
    }
    image.setDevicePixelRatio(devicePixelRatio);
    return image;
}

void installStatusImages(qreal devicePixelRatio)
{
    // The ratio is captured by value, as the loader outlives this call.
    QVStatusImages::shared().setLoader([devicePixelRatio](const QString& name) { return svgImage(name, devicePixelRatio); });
    QVStatusImages::shared().setDevicePixelRatio(devicePixelRatio);
}

} // namespace app::style
