#pragma once
// Credentials live only in the desktop's Secret Service. When it cannot be reached, or its keyring
// stays locked, the user is told at launch, once, instead of finding out when a download fails or
// the accounts are missing from the source list.

namespace app {

// Shows a warning alert and logs it when the keychain is unavailable or the stored credentials
// cannot be read because the keyring stays locked; true when it did.
bool warnIfKeychainUnavailable();

} // namespace app
