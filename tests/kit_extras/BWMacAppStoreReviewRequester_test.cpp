#include "kit_extras/review/BWMacAppStoreReviewRequester.h"

#include "platform/Assert.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"

#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Counts calls instead of drawing anything. The click callback is inherited from the interface, so
// a test can answer through the window as a real button would.
struct FakeWindow : BWReviewRequestWindow {
    int shown = 0;
    int hidden = 0;
    QString title;
    QString message;
    void showRequest(const QString& t, const QString& m) override
    {
        ++shown;
        title = t;
        message = m;
    }
    void orderOut() override { ++hidden; }
};

class ReviewRequester : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against a
        // defaults path without a directory.
        ASSERT_TRUE(dir.isValid());
        defaults = std::make_unique<platform::UserDefaults>(dir.filePath(QStringLiteral("defaults.ini")));
        info = {{QStringLiteral("CFBundleName"), QStringLiteral("Quorvel")},
                {QStringLiteral("CFBundleVersion"), QStringLiteral("57")},
                {kBWMacAppStoreReviewAppID, QStringLiteral("123456")},
                {kBWMacAppStoreReviewPageURL, QStringLiteral("https://quorvel.example.com/review")}};
    }

    // May be called more than once in a test: the requesters then share one defaults store, which
    // imitates relaunching the app. The callbacks capture the fixture and the defaults are passed
    // as a raw pointer, so a requester must not outlive the test.
    std::unique_ptr<BWMacAppStoreReviewRequester> makeRequester()
    {
        BWMacAppStoreReviewRequester::Environment env;
        env.infoValue = [this](const QString& key) { return info.value(key); };
        env.defaults = defaults.get();
        env.makeWindow = [this] {
            ++windowsMade;
            auto window = std::make_unique<FakeWindow>();
            // The raw pointer is taken before ownership moves to the requester, so it is valid
            // only as long as the requester keeps the window.
            lastWindow = window.get();
            // Naming the interface type here makes the lambda return a pointer to the base rather
            // than to FakeWindow.
            return std::unique_ptr<BWReviewRequestWindow>(std::move(window));
        };
        env.openURL = [this](const QUrl& url) {
            opened.append(url);
            return openSucceeds;
        };
        return std::make_unique<BWMacAppStoreReviewRequester>(env);
    }

    void events(BWMacAppStoreReviewRequester& requester, int count)
    {
        for (int i = 0; i < count; ++i)
            requester.significantEventOccurred();
    }

    // Declared before the defaults, so it is destroyed after them and the directory still exists
    // while the store is being torn down.
    QTemporaryDir dir;
    std::unique_ptr<platform::UserDefaults> defaults;
    QVariantMap info;
    int windowsMade = 0;
    FakeWindow* lastWindow = nullptr;
    QList<QUrl> opened;
    bool openSucceeds = true;
};

} // namespace

TEST_F(ReviewRequester, DefaultThresholdOfFourShowsTheWindowAtTheFourthEvent)
{
    auto requester = makeRequester();
    EXPECT_EQ(requester->significantEventsThreshold(), 4);
    events(*requester, 3);
    EXPECT_EQ(windowsMade, 0);
    EXPECT_EQ(requester->significantEventsCountForCurrentVersion(), 3);
    // The count is already in the store before the threshold is reached, under a key that ends in
    // the bundle version.
    EXPECT_EQ(defaults->integerForKey(QStringLiteral("BWMacAppStoreReviewSignificantEventsCount_57")), 3);
    events(*requester, 1);
    ASSERT_EQ(windowsMade, 1);
    EXPECT_EQ(lastWindow->shown, 1);
    EXPECT_TRUE(requester->isShowingRequest());
    EXPECT_EQ(lastWindow->title, QStringLiteral("Thank you for using Quorvel!"));
    EXPECT_EQ(lastWindow->message,
              QStringLiteral("If you\u2019re happy with Quorvel, how about writing a short review in the Mac App Store?"));

    // Events while the window shows are not counted.
    events(*requester, 5);
    EXPECT_EQ(requester->significantEventsCountForCurrentVersion(), 4);
    EXPECT_EQ(lastWindow->shown, 1);
}

TEST_F(ReviewRequester, ThresholdFromTheInfoPlist)
{
    info.insert(kBWMacAppStoreReviewSignificantEventsThreshold, 0);
    auto requester = makeRequester();
    // With a threshold of 0 the stored count of 0 is already enough, so asking alone shows the
    // window and no event is counted.
    requester->canPromptForReview();
    EXPECT_EQ(windowsMade, 1);
    EXPECT_EQ(requester->significantEventsCountForCurrentVersion(), 0);

    info.insert(kBWMacAppStoreReviewSignificantEventsThreshold, QStringLiteral("2"));
    EXPECT_EQ(makeRequester()->significantEventsThreshold(), 4); // not a number
    // A double is accepted as a number and gives 2, whereas the string "2" above falls back to the
    // default of 4.
    info.insert(kBWMacAppStoreReviewSignificantEventsThreshold, 2.0);
    EXPECT_EQ(makeRequester()->significantEventsThreshold(), 2);
}

TEST_F(ReviewRequester, NeverIsKeptForGood)
{
    auto requester = makeRequester();
    events(*requester, 4);
    // Tag 0 is the "never" answer: it hides the window and sets the lasting flag without opening a
    // page.
    requester->buttonGotClicked(0);
    EXPECT_FALSE(requester->isShowingRequest());
    EXPECT_EQ(lastWindow->hidden, 1);
    EXPECT_TRUE(requester->shouldNeverPromptUser());
    EXPECT_TRUE(opened.isEmpty());

    // A new requester on the same defaults (the next launch) counts nothing and shows nothing.
    auto next = makeRequester();
    events(*next, 10);
    next->canPromptForReview();
    // The 4 was left by the first requester; none of the ten events was added to it.
    EXPECT_EQ(next->significantEventsCountForCurrentVersion(), 4);
    EXPECT_EQ(windowsMade, 1);
}

TEST_F(ReviewRequester, LaterStartsTheCountAgainAndReusesTheWindow)
{
    auto requester = makeRequester();
    events(*requester, 4);
    // Tag -1 is the "later" answer. It resets the count to 0, so three more events stay below the
    // threshold of 4 and the fourth shows the same window a second time.
    requester->buttonGotClicked(-1);
    EXPECT_EQ(requester->significantEventsCountForCurrentVersion(), 0);
    EXPECT_FALSE(requester->shouldNeverPromptUser());
    events(*requester, 3);
    EXPECT_EQ(lastWindow->shown, 1);
    events(*requester, 1);
    EXPECT_EQ(lastWindow->shown, 2);
    EXPECT_EQ(windowsMade, 1);
}

TEST_F(ReviewRequester, ReviewOpensTheProjectPageOnceAndNeverAsksAgain)
{
    auto requester = makeRequester();
    events(*requester, 4);
    // Answers through the window's own callback instead of calling the requester, which proves
    // that the requester connected itself to the window it was given.
    lastWindow->buttonGotClicked(1);
    EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("https://quorvel.example.com/review"))});
    EXPECT_TRUE(requester->shouldNeverPromptUser());
    EXPECT_FALSE(requester->isShowingRequest());

    platform::LogCapture log;
    openSucceeds = false;
    requester->openMacAppStorePageForAppID(QStringLiteral("123456"));
    EXPECT_TRUE(log.contains(QStringLiteral("WARNING: could not open URL: https://quorvel.example.com/review")));
    // Only web pages are opened.
    for (const char* page : {"file:///etc/passwd", "javascript:alert(1)", "", "https://"}) {
        info.insert(kBWMacAppStoreReviewPageURL, QString::fromLatin1(page));
        const int before = opened.size();
        requester->openMacAppStorePageForAppID(QStringLiteral("123456"));
        EXPECT_EQ(opened.size(), before) << page;
    }
    EXPECT_TRUE(log.contains(QStringLiteral("WARNING: could not create URL: file:///etc/passwd")));
}

TEST_F(ReviewRequester, UnknownTagsMissingIdentifierAndOtherVersions)
{
    auto requester = makeRequester();
    platform::LogCapture log;
    events(*requester, 4);
    // A tag outside 1, 0 and -1 is logged as an error, yet the window still closes. The count
    // stays at 4, as the check of the old key below shows.
    requester->buttonGotClicked(7);
    EXPECT_TRUE(log.contains(QStringLiteral("ERROR: review requester encountered unknown button click")));
    EXPECT_FALSE(requester->isShowingRequest());
    EXPECT_EQ(lastWindow->hidden, 1);

    // A new version counts from zero under its own key; the old key stays.
    info.insert(QStringLiteral("CFBundleVersion"), QStringLiteral("58"));
    EXPECT_EQ(requester->versionedCountKey(), QStringLiteral("BWMacAppStoreReviewSignificantEventsCount_58"));
    EXPECT_EQ(requester->significantEventsCountForCurrentVersion(), 0);
    events(*requester, 1);
    EXPECT_EQ(defaults->integerForKey(QStringLiteral("BWMacAppStoreReviewSignificantEventsCount_57")), 4);
    EXPECT_EQ(defaults->integerForKey(QStringLiteral("BWMacAppStoreReviewSignificantEventsCount_58")), 1);

    // A negative count is never raised and never prompts.
    requester->setSignificantEventsCountForCurrentVersion(-3);
    events(*requester, 10);
    EXPECT_EQ(requester->significantEventsCountForCurrentVersion(), -3);
    EXPECT_EQ(lastWindow->shown, 1);

    // Without a store identifier: a warning, no window, no crash.
    info.remove(kBWMacAppStoreReviewAppID);
    // Starting from 3, the next event reaches the threshold of 4, so the requester gets as far as
    // needing the identifier.
    requester->setSignificantEventsCountForCurrentVersion(3);
    events(*requester, 1);
    EXPECT_TRUE(log.contains(QStringLiteral("WARNING: cannot find appID to display review request")));
    EXPECT_FALSE(requester->isShowingRequest());
    std::vector<platform::AssertionFailure> failures;
    const auto previous = platform::setAssertionHandler([&](const platform::AssertionFailure& f) { failures.push_back(f); });
    EXPECT_TRUE(requester->appStoreReviewAppID().isEmpty());
    // The handler refers to a local vector, so the previous one is put back before the ASSERT
    // below, which would leave the function on failure.
    platform::setAssertionHandler(previous);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].message, QStringLiteral("Must define BWMacAppStoreReviewAppID as string in Info.plist"));
}
