/*
 * Counts significant events per bundle version in the user defaults and shows a review request
 * once the count reaches a threshold. Events enter through significantEventOccurred, which may
 * call promptForReview; the user's answer returns through buttonGotClicked, which resets the count
 * or ends prompting for good and lets events count again. Defaults, Info.plist values, window and
 * address opening are reached through the Environment, whose missing members are checked for
 * before use. Methods that take the lock call each other, so it has to be a recursive mutex.
 */
#include "kit_extras/review/BWMacAppStoreReviewRequester.h"

#include "kit_extras/collection/CollectionHelpers.h"
#include "platform/Assert.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"

#include <QtCore/QCoreApplication>

namespace {

// Used when the Info.plist gives no number. Counting from 0, the fourth counted event is the first
// that can prompt.
constexpr qint64 kDefaultThreshold = 4;

using bw::array::isNumber;

} // namespace

BWMacAppStoreReviewRequester::BWMacAppStoreReviewRequester(Environment environment) : m_env(std::move(environment)) {}

BWMacAppStoreReviewRequester::~BWMacAppStoreReviewRequester() = default;

void BWMacAppStoreReviewRequester::significantEventOccurred(bool countEvent, bool canPromptForReview)
{
    QMutexLocker lock(&m_lock);
    // Events are not even counted while a request is showing or once prompting has been turned
    // off.
    if (shouldNeverPromptUser() || m_showingRequest)
        return;
    if (countEvent)
        incrementSignificantEventsCountForCurrentVersion();
    const qint64 count = significantEventsCountForCurrentVersion();
    // A negative stored count is neither raised nor compared, so it switches the request off for
    // this version.
    if (count >= 0 && canPromptForReview && count >= significantEventsThreshold())
        promptForReview();
}

void BWMacAppStoreReviewRequester::significantEventOccurredCanPromptForReview(bool canPromptForReview)
{
    significantEventOccurred(true, canPromptForReview);
}

void BWMacAppStoreReviewRequester::significantEventOccurred()
{
    significantEventOccurred(true, true);
}

void BWMacAppStoreReviewRequester::canPromptForReview()
{
    // Counts nothing, but can show a request that is already due: after four events reported with
    // canPromptForReview false, this call is the one that prompts.
    significantEventOccurred(false, true);
}

qint64 BWMacAppStoreReviewRequester::significantEventsThreshold() const
{
    const QVariant value = m_env.infoValue ? m_env.infoValue(kBWMacAppStoreReviewSignificantEventsThreshold) : QVariant();
    // A configured threshold of 0 or less is met by a count of 0, so a prompt can then come before
    // any event was counted.
    return isNumber(value) ? value.toLongLong() : kDefaultThreshold;
}

qint64 BWMacAppStoreReviewRequester::significantEventsCountForCurrentVersion() const
{
    return m_env.defaults ? m_env.defaults->integerForKey(versionedCountKey()) : 0;
}

void BWMacAppStoreReviewRequester::setSignificantEventsCountForCurrentVersion(qint64 count)
{
    if (!m_env.defaults)
        return;
    m_env.defaults->setInteger(versionedCountKey(), count);
    m_env.defaults->synchronize();
}

bool BWMacAppStoreReviewRequester::shouldNeverPromptUser() const
{
    return m_env.defaults && m_env.defaults->boolForKey(kBWMacAppStoreReviewNeverPrompt);
}

void BWMacAppStoreReviewRequester::setShouldNeverPromptUser(bool never)
{
    if (!m_env.defaults)
        return;
    // This key carries no version, unlike the count, so the choice also holds after an update.
    m_env.defaults->setBool(kBWMacAppStoreReviewNeverPrompt, never);
    m_env.defaults->synchronize();
}

void BWMacAppStoreReviewRequester::incrementSignificantEventsCountForCurrentVersion()
{
    // Held across the read and the write, so that two threads cannot both store the same next
    // value and lose an event.
    QMutexLocker lock(&m_lock);
    const qint64 count = significantEventsCountForCurrentVersion();
    if (count >= 0)
        setSignificantEventsCountForCurrentVersion(count + 1);
}

QString BWMacAppStoreReviewRequester::versionedCountKey() const
{
    return versionSpecificKeyForKey(kBWMacAppStoreReviewSignificantEventsCount);
}

QString BWMacAppStoreReviewRequester::versionSpecificKeyForKey(const QString& key) const
{
    const QVariant version = m_env.infoValue ? m_env.infoValue(QStringLiteral("CFBundleVersion")) : QVariant();
    // Version 12 gives a key ending in "_12". A new CFBundleVersion therefore uses a new key, and
    // the old version's count is left untouched.
    return QStringLiteral("%1_%2").arg(key, version.toString());
}

QString BWMacAppStoreReviewRequester::appStoreReviewAppID() const
{
    const QVariant value = m_env.infoValue ? m_env.infoValue(kBWMacAppStoreReviewAppID) : QVariant();
    // The id must be text: a number in the Info.plist is refused just like a missing entry.
    if (value.typeId() == QMetaType::QString && !value.toString().isEmpty())
        return value.toString();
    platform::handleAssertionFailure(__FILE__, __LINE__, "appID is a string",
                                     QStringLiteral("Must define %1 as string in Info.plist").arg(kBWMacAppStoreReviewAppID));
    return {};
}

QString BWMacAppStoreReviewRequester::appName() const
{
    const QVariant value = m_env.infoValue ? m_env.infoValue(QStringLiteral("CFBundleName")) : QVariant();
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

QString BWMacAppStoreReviewRequester::titleForAppName(const QString& appName)
{
    return QCoreApplication::translate("BWMacAppStoreReviewRequester", "Thank you for using %1!").arg(appName);
}

QString BWMacAppStoreReviewRequester::messageForAppName(const QString& appName)
{
    return QCoreApplication::translate("BWMacAppStoreReviewRequester",
                                       "If you\u2019re happy with %1, how about writing a short review in the Mac App Store?")
        .arg(appName);
}

void BWMacAppStoreReviewRequester::loadRequesterWindow()
{
    if (!m_env.makeWindow)
        return;
    m_window = m_env.makeWindow();
    // The callback holds a bare pointer to this object, so the window must not call it once the
    // requester is destroyed.
    if (m_window)
        m_window->buttonGotClicked = [this](int tag) { buttonGotClicked(tag); };
}

void BWMacAppStoreReviewRequester::promptForReview()
{
    QMutexLocker lock(&m_lock);
    const QVariant appID = m_env.infoValue ? m_env.infoValue(kBWMacAppStoreReviewAppID) : QVariant();
    // Tested here instead of through appStoreReviewAppID, which would report an assertion failure.
    // Leaving before the flag below is set keeps later events counting.
    if (appID.typeId() != QMetaType::QString || appID.toString().isEmpty()) {
        platform::logError(QStringLiteral("WARNING: cannot find appID to display review request"));
        return;
    }
    m_showingRequest = true;
    // The window is made on first use and shown again for later requests.
    if (!m_window)
        loadRequesterWindow();
    if (m_window)
        m_window->showRequest(titleForAppName(appName()), messageForAppName(appName()));
}

void BWMacAppStoreReviewRequester::buttonGotClicked(int tag)
{
    // The lock stays held while the page is opened and the window closed, so neither may wait for
    // another thread that needs this object.
    QMutexLocker lock(&m_lock);
    switch (tag) {
    case -1:
        // Asks again later: the count must climb to the threshold once more, four further events
        // by default.
        setSignificantEventsCountForCurrentVersion(0);
        break;
    case 0:
        setShouldNeverPromptUser(true);
        break;
    case 1:
        openMacAppStorePageForAppID(appStoreReviewAppID());
        // Someone who has gone to the review page is not asked again, in this version or a later
        // one.
        setShouldNeverPromptUser(true);
        break;
    default:
        platform::logError(QStringLiteral("ERROR: review requester encountered unknown button click"));
        break;
    }
    if (m_window)
        m_window->orderOut();
    // Reached for unknown tags as well, since leaving the flag set would block all further events
    // and prompts.
    m_showingRequest = false;
}

void BWMacAppStoreReviewRequester::openMacAppStorePageForAppID(const QString& appID)
{
    // The id only has to be present; the address opened comes whole from its own Info.plist entry.
    if (!QV_PARAMETER_ASSERT(!appID.isEmpty()))
        return;
    const QVariant page = m_env.infoValue ? m_env.infoValue(kBWMacAppStoreReviewPageURL) : QVariant();
    // A missing entry gives empty text and so an invalid address, which ends in the warning below.
    const QUrl url(page.toString(), QUrl::StrictMode);
    // Only a web page; anything else in the Info.plist is not opened.
    if (!url.isValid() || (url.scheme() != u"https" && url.scheme() != u"http") || url.host().isEmpty()) {
        platform::logError(QStringLiteral("WARNING: could not create URL: %1").arg(page.toString()));
        return;
    }
    // Without an openURL function the call is skipped and logged like a failed opening.
    if (!m_env.openURL || !m_env.openURL(url))
        platform::logError(QStringLiteral("WARNING: could not open URL: %1").arg(url.toString()));
}

bool BWMacAppStoreReviewRequester::isShowingRequest() const
{
    // Takes the lock because the flag may be changing on another thread; the call therefore waits
    // for a prompt or click being handled there.
    QMutexLocker lock(&m_lock);
    return m_showingRequest;
}
