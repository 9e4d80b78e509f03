#pragma once
// Answers template lookups with texts from the strings table "WebViewLocalizable", as HTML.

#include <QtCore/QString>

class BWMiscMergeLocalizer {
public:
    // Every "_" of the key becomes a blank; the translated text (the key itself when there is none)
    // comes back as HTML text.
    QString valueForKey(const QString& key) const;

    // Line feeds become "<br>", UTF-16 code units of 128 and above numeric character references;
    // everything else (markup included) passes unchanged.
    static QString htmlStringForString(const QString& string);
};
