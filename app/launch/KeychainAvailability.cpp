#include "app/launch/KeychainAvailability.h"

#include "platform/AlertRunner.h"
#include "platform/Keychain.h"
#include "platform/Log.h"

#include <QtCore/QCoreApplication>

namespace app {

bool warnIfKeychainUnavailable()
{
    const platform::KeychainStatus status = platform::Keychain::current().checkAvailable();
    if (status.ok())
        return false;
    platform::logError(QStringLiteral("The keychain cannot be reached: %1").arg(status.message));
    platform::AlertRequest request;
    request.messageText = QCoreApplication::translate("KeychainAvailability", "No Secret Service is available");
    request.informativeText =
        QCoreApplication::translate("KeychainAvailability",
                                    "Quorvel keeps PayPal API credentials only in the desktop's keyring and cannot "
                                    "read or store them until it is available. Downloads, refunds and payments need "
                                    "them.\n\n%1")
            .arg(status.message);
    request.style = platform::AlertStyle::Warning;
    request.buttonTitles = {QCoreApplication::translate("KeychainAvailability", "OK")};
    platform::AlertRunner::current().run(request);
    return true;
}

} // namespace app
