/*
 * Loads a bundled HTML document as checked text and shows such text in a browser that never
 * navigates by itself. The two functions only find and decode the file, and a caller passes the
 * result to the widget.
 */
#include "app/help/RichTextResource.h"

#include "platform/Bundle.h"

#include <QtCore/QFile>
#include <QtCore/QStringDecoder>
#include <QtGui/QDesktopServices>

namespace app {

QString richTextResourcePath(const QString& name)
{
    return platform::Bundle::mainBundle().resourcePath() + QStringLiteral("/%1.html").arg(name);
}

std::optional<QString> richTextResource(const QString& name)
{
    const QString path = platform::Bundle::mainBundle().pathForResource(name, QStringLiteral("html"));
    if (path.isEmpty())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    QStringDecoder decoder(QStringDecoder::Utf8);
    // The decoder converts when its result is assigned to the QString, so hasError() tells
    // something only after this line. Malformed UTF-8 or nothing but white space then counts as a
    // missing document.
    QString text = decoder(bytes);
    if (decoder.hasError() || text.trimmed().isEmpty())
        return std::nullopt;
    return text;
}

} // namespace app

RichTextBrowser::RichTextBrowser(QWidget* parent) : QTextBrowser(parent)
{
    // Stops the browser from following a click itself; anchorClicked is still emitted, and the
    // handler below drops schemes other than the three it names, such as file.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, [](const QUrl& url) {
        const QString scheme = url.scheme();
        if (scheme == QLatin1String("https") || scheme == QLatin1String("http") || scheme == QLatin1String("mailto"))
            QDesktopServices::openUrl(url);
    });
}

QVariant RichTextBrowser::loadResource(int, const QUrl&)
{
    return {};
}
