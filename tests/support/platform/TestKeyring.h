#pragma once
// Locks and unlocks the login keyring of scripts/with-test-keyring.sh over D-Bus, as a desktop
// session does when the screen locks or the user types the keyring's password. Unlocking uses the
// password the script keeps for its run (QUORVEL_TEST_KEYRING_PASSWORD_FILE).

#include <QtCore/QString>

#include <optional>

namespace testsupport {

// Both return what went wrong, empty on success.
QString lockTestKeyring();
QString unlockTestKeyring();
// Whether the login keyring is locked now; nothing when the service cannot say.
std::optional<bool> testKeyringLocked();

} // namespace testsupport
