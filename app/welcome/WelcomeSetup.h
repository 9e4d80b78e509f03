#pragma once
// What the welcome wizard does when the user is done, without its window: the required fields,
// the rules for credentials left in the keychain by an earlier installation, the first account
// and its first download, and the placing of the example database. No widgets.

#include "app/accounts/AccountServices.h"

#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include <memory>

class QVPayPalAccount;

namespace app {

// What the user entered on the wizard's last page.
struct WelcomeEntries {
    QString accountName;     // the PayPal e-mail address
    QVariantMap credentials; // "username", "password", "signature", "issandbox"
    bool doDownload = true;
};

struct WelcomeDone {
    enum class Outcome {
        MissingFields,     // the alert was shown; the user stays in the wizard
        KeychainProblem,   // the credentials could not be stored; the user stays in the wizard
        Continue,          // the launch goes on
    };
    Outcome outcome = Outcome::Continue;
    bool clean = false;                        // the launch clean-up runs (earlier credentials exist)
    std::shared_ptr<QVPayPalAccount> account;  // the first account, when one was created
};

// Done: with no stored credentials every field must be filled (else the "Not all fields filled in"
// alert); when the store has no account yet, the first account is created (only when the keychain
// held no credentials) and so are the default smart folders. The first account's download is
// requested when asked for; the wizard hides itself before that (beforeDownload).
WelcomeDone finishWelcome(AccountServices& services, const WelcomeEntries& entries,
                          const std::function<void()>& beforeDownload = {});

// The first account: a new unique ID, the credentials (with "uniqueid" and "accountname") in the
// keychain, the record at index 0, saved. Nothing and the problem text when the keychain refused.
std::shared_ptr<QVPayPalAccount> createFirstAccount(AccountServices& services, const WelcomeEntries& entries,
                                                    QString* problem);

// Replaces whatever is at the path with the bundle's example database; failures are ignored.
void placeExampleDatabase(const QString& path);

} // namespace app
