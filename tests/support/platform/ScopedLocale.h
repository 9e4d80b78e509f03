#pragma once
// Runs a block of a test as a user of another locale would: Qt's default locale and the C library's
// locale (what atof, strtod and printf inside the libraries we call follow, as they do after
// QCoreApplication has called setlocale(LC_ALL, "")). The C library's locales are compiled by the
// build into its test-locales folder (en_US, de_DE, fr_FR, ja_JP), so the machine needs none of its own.

#include <QtCore/QByteArray>
#include <QtCore/QLocale>
#include <QtCore/QString>

namespace testsupport {

class ScopedLocale {
public:
    // name: "de_DE" and the like.
    explicit ScopedLocale(const QString& name);
    ~ScopedLocale();
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;

    // Whether the C library switched too; a test that depends on it asserts this.
    bool cLocaleSet() const { return m_cLocaleSet; }

private:
    QLocale m_previousDefault;
    QByteArray m_previousCLocale;
    bool m_cLocaleSet = false;
};

} // namespace testsupport
