#pragma once
// Asks the user for a review after a number of significant events in the current version: counts
// events per bundle version in the user defaults, shows its window once the count reaches the
// threshold, and remembers a refusal for good. Events are to be reported on the main thread.
// The "review" answer opens the project's page (Info.plist "BWMacAppStoreReviewPageURL").

#include "kit_extras/review/BWReviewRequestWindow.h"

#include <QtCore/QRecursiveMutex>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtCore/QVariant>

#include <functional>
#include <memory>

namespace platform {
class UserDefaults;
}

inline const QString kBWMacAppStoreReviewAppID = QStringLiteral("BWMacAppStoreReviewAppID");
inline const QString kBWMacAppStoreReviewSignificantEventsThreshold =
    QStringLiteral("BWMacAppStoreReviewSignificantEventsThreshold");
inline const QString kBWMacAppStoreReviewPageURL = QStringLiteral("BWMacAppStoreReviewPageURL");
inline const QString kBWMacAppStoreReviewSignificantEventsCount =
    QStringLiteral("BWMacAppStoreReviewSignificantEventsCount");
inline const QString kBWMacAppStoreReviewNeverPrompt = QStringLiteral("BWMacAppStoreReviewNeverPrompt");

class BWMacAppStoreReviewRequester {
public:
    // Where the requester reads its configuration and what it drives.
    struct Environment {
        std::function<QVariant(const QString& key)> infoValue; // the Info.plist
        platform::UserDefaults* defaults = nullptr;
        std::function<std::unique_ptr<BWReviewRequestWindow>()> makeWindow;
        std::function<bool(const QUrl&)> openURL;
    };

    // The process-wide instance: the program's Info.plist, the standard user defaults, a window of
    // its own and the desktop's web browser.
    // Defined in the window library (quorvel_kit_extras_review_window).
    static BWMacAppStoreReviewRequester& sharedBWMacAppStoreReviewRequester();

    explicit BWMacAppStoreReviewRequester(Environment environment);
    ~BWMacAppStoreReviewRequester();
    BWMacAppStoreReviewRequester(const BWMacAppStoreReviewRequester&) = delete;
    BWMacAppStoreReviewRequester& operator=(const BWMacAppStoreReviewRequester&) = delete;

    void significantEventOccurred(bool countEvent, bool canPromptForReview);
    void significantEventOccurredCanPromptForReview(bool canPromptForReview);
    void significantEventOccurred();
    // Prompts when due, without counting.
    void canPromptForReview();

    qint64 significantEventsThreshold() const;
    qint64 significantEventsCountForCurrentVersion() const;
    void setSignificantEventsCountForCurrentVersion(qint64 count);
    bool shouldNeverPromptUser() const;
    void setShouldNeverPromptUser(bool never);
    // Adds 1 unless the stored count is negative.
    void incrementSignificantEventsCountForCurrentVersion();
    QString versionedCountKey() const;
    QString versionSpecificKeyForKey(const QString& key) const;
    // The store identifier; a missing one is a broken precondition (empty answer).
    QString appStoreReviewAppID() const;
    QString appName() const;

    void loadRequesterWindow();
    void promptForReview();
    void buttonGotClicked(int tag);
    void openMacAppStorePageForAppID(const QString& appID);

    bool isShowingRequest() const;
    BWReviewRequestWindow* window() const { return m_window.get(); }

    static QString titleForAppName(const QString& appName);
    static QString messageForAppName(const QString& appName);

private:
    Environment m_env;
    mutable QRecursiveMutex m_lock;
    bool m_showingRequest = false;
    std::unique_ptr<BWReviewRequestWindow> m_window;
};
