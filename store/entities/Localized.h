#pragma once
// The strings table of the entity classes: English text as the key, the translation when one is
// installed, else the key itself.

#include <QtCore/QCoreApplication>
#include <QtCore/QString>

namespace qv {

inline QString localized(const char* englishKey)
{
    return QCoreApplication::translate("Localizable", englishKey);
}

inline QString localized(const QString& englishKey)
{
    const QByteArray key = englishKey.toUtf8();
    return QCoreApplication::translate("Localizable", key.constData());
}

} // namespace qv
