#pragma once
// Credentials live only in the desktop's Secret Service. When it cannot be reached the user is told
// at launch, once, instead of finding out when a download fails.

namespace app {

// Shows a warning alert and logs it when the keychain is unavailable; true when it did.
bool warnIfKeychainUnavailable();

} // namespace app
