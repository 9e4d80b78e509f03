#include "tests/support/platform/ScopedLocale.h"

#include <clocale>

namespace testsupport {

namespace {

QByteArray testLocaleFolder()
{
    const QByteArray build = qgetenv("QUORVEL_TEST_BINARY_DIR");
    return (build.isEmpty() ? QByteArray(QUORVEL_TEST_BINARY_DIR_FALLBACK) : build) + "/test-locales";
}

} // namespace

ScopedLocale::ScopedLocale(const QString& name)
    : m_previousDefault(QLocale())
    , m_previousCLocale(std::setlocale(LC_ALL, nullptr))
{
    QLocale::setDefault(QLocale(name));
    // The C library reads LOCPATH at every setlocale; only for this one, so that the locale named
    // by the previous state is found where it was when it is restored.
    const QByteArray previousPath = qgetenv("LOCPATH");
    const bool hadPath = qEnvironmentVariableIsSet("LOCPATH");
    qputenv("LOCPATH", testLocaleFolder());
    m_cLocaleSet = std::setlocale(LC_ALL, (name + QStringLiteral(".UTF-8")).toLatin1().constData()) != nullptr;
    if (hadPath)
        qputenv("LOCPATH", previousPath);
    else
        qunsetenv("LOCPATH");
}

ScopedLocale::~ScopedLocale()
{
    std::setlocale(LC_ALL, m_previousCLocale.constData());
    QLocale::setDefault(m_previousDefault);
}

} // namespace testsupport
