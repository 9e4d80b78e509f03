// The shared requester wired to the program: its Info.plist, the standard user defaults, the
// review window and the desktop's web browser.
#include "kit_extras/review/BWMacAppStoreReviewRequester.h"
#include "kit_extras/review/window/BWReviewRequestDialog.h"

#include "platform/Bundle.h"
#include "platform/UserDefaults.h"

#include <QtGui/QDesktopServices>

BWMacAppStoreReviewRequester& BWMacAppStoreReviewRequester::sharedBWMacAppStoreReviewRequester()
{
    // Never destroyed: its window must not outlive the application object at exit.
    static auto* requester = new BWMacAppStoreReviewRequester(Environment{
        [](const QString& key) { return platform::Bundle::mainBundle().objectForInfoDictionaryKey(key); },
        &platform::UserDefaults::standardUserDefaults(),
        [] { return std::unique_ptr<BWReviewRequestWindow>(new BWReviewRequestDialog); },
        [](const QUrl& url) { return QDesktopServices::openUrl(url); },
    });
    return *requester;
}
