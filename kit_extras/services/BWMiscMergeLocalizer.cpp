/*
 * Turns a template key into a translation source text, looks it up and escapes the result for
 * HTML: "Read_more" is looked up as "Read more".
 */
#include "kit_extras/services/BWMiscMergeLocalizer.h"

#include <QtCore/QCoreApplication>

QString BWMiscMergeLocalizer::valueForKey(const QString& key) const
{
    QString lookup = key;
    lookup.replace(u'_', u' ');
    const QByteArray source = lookup.toUtf8();
    return htmlStringForString(QCoreApplication::translate("WebViewLocalizable", source.constData()));
}

// "é" (U+00E9) becomes "&#233;", so the result is pure ASCII.
QString BWMiscMergeLocalizer::htmlStringForString(const QString& string)
{
    QString html;
    html.reserve(string.size());
    for (const QChar unit : string) {
        if (unit.unicode() == 10)
            html += QStringLiteral("<br>");
        else if (unit.unicode() >= 128)
            html += QStringLiteral("&#%1;").arg(unit.unicode());
        else
            html += unit;
    }
    return html;
}
