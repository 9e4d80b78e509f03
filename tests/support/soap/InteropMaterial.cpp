/*
 * Finds the interop folder, from the environment or beside the repository, and explains a missing
 * piece; both are looked up afresh on each call.
 */
#include "tests/support/soap/InteropMaterial.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>

namespace testsupport {

QString interopDir()
{
    const QString fromEnvironment = qEnvironmentVariable("QUORVEL_INTEROP_DIR");
    // A variable set to an empty value counts as not set.
    const QString dir = fromEnvironment.isEmpty() ? QStringLiteral(QUORVEL_SHARED_DIR "/interop") : fromEnvironment;
    return QDir::cleanPath(dir);
}

std::string missingInterop(const QString& relative)
{
    const QString path = interopDir() + "/" + relative;
    if (QFileInfo::exists(path))
        return {};
    return "PayPal's interop material is not here (" + path.toStdString() +
           " is missing; set QUORVEL_INTEROP_DIR to its folder)";
}

} // namespace testsupport
