/*
 * Checks how a failed PayPal download is put into words and how those words are kept for the user.
 * The first tests build failures, either directly or from the way a call ended, and compare the
 * sentence that names the account. The later ones hand such failures to the notices, which hold
 * one message for an account until clear() marks the start of its next download. clear() also
 * returns a number for that download, and a report carrying an older number is dropped.
 */
#include "sync/QVDownloadFailure.h"
#include "sync/QVDownloadFailureNotices.h"

#include <gtest/gtest.h>

#include <QtCore/QDateTime>
#include <QtCore/QEventLoop>
#include <QtCore/QTimeZone>
#include <QtCore/QTimer>

namespace {

using Kind = QVDownloadFailure::Kind;

// ofKind() sets only the kind here, so the code and the text are filled in afterwards. Both may be
// empty, which gives the plain refusal with no colon and no detail.
QVDownloadFailure refused(const QString& code, const QString& shortMessage)
{
    QVDownloadFailure failure = QVDownloadFailure::ofKind(Kind::Refused);
    failure.errorCode = code;
    failure.shortMessage = shortMessage;
    return failure;
}

const QString kAccount = QStringLiteral("seller1@example.com");

} // namespace

TEST(QVDownloadFailure, EachKindOfFailureReadsAsOnePlainMessageNamingTheAccount)
{
    struct Case {
        QVDownloadFailure failure;
        QString reason;
    };
    // Three rows show how PayPal's text is trimmed. Without text the reason ends after "request".
    // Outer blanks go, the line break becomes one space and the final full stop is dropped, as the
    // sentence around the reason adds its own. 500 characters are cut to 119 and an ellipsis, 120
    // in all.
    const Case cases[] = {
        {QVDownloadFailure::ofKind(Kind::CannotConnect), QStringLiteral("PayPal could not be reached")},
        {QVDownloadFailure::ofKind(Kind::TimedOut), QStringLiteral("PayPal did not answer in time")},
        {QVDownloadFailure::ofKind(Kind::HttpStatus, 500), QStringLiteral("PayPal answered with an error (HTTP 500)")},
        {QVDownloadFailure::ofKind(Kind::HttpStatus, 302), QStringLiteral("PayPal answered with an error (HTTP 302)")},
        {QVDownloadFailure::ofKind(Kind::Unreadable), QStringLiteral("PayPal's answer could not be read")},
        {refused(QStringLiteral("10007"), QStringLiteral("Permission denied")),
         QStringLiteral("PayPal refused the request: Permission denied")},
        {refused(QString(), QString()), QStringLiteral("PayPal refused the request")},
        // PayPal's message stays one short line, whatever it holds.
        {refused(QStringLiteral("10001"), QStringLiteral("  Internal\r\nError.\t")),
         QStringLiteral("PayPal refused the request: Internal Error")},
        {refused(QStringLiteral("10001"), QStringLiteral("x").repeated(500)),
         QStringLiteral("PayPal refused the request: ") + QString(119, u'x') + QChar(0x2026)},
    };
    // Both levels are checked: the bare reason, and the sentence that wraps it without changing
    // it.
    for (const Case& c : cases) {
        const QString& reason = c.reason;
        EXPECT_EQ(c.failure.reason(), reason) << c.failure.reason().toStdString();
        EXPECT_EQ(c.failure.messageForAccount(kAccount),
                  QStringLiteral("The last download from seller1@example.com failed: %1. Nothing stored was lost; "
                                 "try again later.")
                      .arg(reason));
    }
}

TEST(QVDownloadFailure, ASearchThatCouldNotGoOnOrListASecondWholeSaysSo)
{
    EXPECT_EQ(QVDownloadFailure::ofKind(Kind::PagesRepeated).messageForAccount(kAccount),
              QStringLiteral("The last download from seller1@example.com failed: PayPal answered the same "
                             "transactions again instead of older ones. Nothing stored was lost; try again later."));
    const qint64 second = 1'245'412'800'000'000; // 2009-06-19 12:00:00 UTC
    // The message shows the second in local time, so the expected text is converted the same way
    // and the test holds in whatever time zone it runs.
    const QString local = QDateTime::fromSecsSinceEpoch(second / 1'000'000, QTimeZone::utc())
                              .toLocalTime()
                              .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const QVDownloadFailure unreached = QVDownloadFailure::ofUnreachedSecond(second, 100);
    // This must not count as a credential refusal, because refused credentials give no text in the
    // notices and the user would not learn that the download is incomplete.
    EXPECT_FALSE(unreached.isCredentialRefusal());
    EXPECT_EQ(unreached.messageForAccount(kAccount),
              QStringLiteral("The last download from seller1@example.com is incomplete: PayPal listed 100 of the "
                             "transactions of %1 and may hold more of that second. Nothing stored was lost; the "
                             "next download tries again.")
                  .arg(local));
}

TEST(QVDownloadFailure, HowACallEndedGivesItsFailure)
{
    // The first four fields are the arguments of downloadFailureOfCall() in their order; nullopt
    // means that the call succeeded.
    struct Case {
        bool transportFailed, timedOut;
        int status;
        bool emptyBody;
        std::optional<QVDownloadFailure> failure;
    };
    // The rows fix which sign wins. A time-out comes before any status, so 200 with a time-out is
    // TimedOut. A status outside 200 to 299 comes before the empty body, so 500 stays HttpStatus
    // with or without one. An empty body decides only when the status is a success, as in 200 with
    // nothing in it.
    const Case cases[] = {
        {false, false, 200, false, std::nullopt},
        {false, false, 299, false, std::nullopt},
        {false, false, 500, false, QVDownloadFailure::ofKind(Kind::HttpStatus, 500)},
        {false, false, 500, true, QVDownloadFailure::ofKind(Kind::HttpStatus, 500)},
        {false, false, 404, false, QVDownloadFailure::ofKind(Kind::HttpStatus, 404)},
        {false, false, 302, false, QVDownloadFailure::ofKind(Kind::HttpStatus, 302)},
        // The service went away in mid-call.
        {false, false, 200, true, QVDownloadFailure::ofKind(Kind::CannotConnect)},
        {true, false, 0, true, QVDownloadFailure::ofKind(Kind::CannotConnect)},
        {true, true, 0, true, QVDownloadFailure::ofKind(Kind::TimedOut)},
        // A time-out after the status line came is still a time-out.
        {true, true, 200, false, QVDownloadFailure::ofKind(Kind::TimedOut)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(downloadFailureOfCall(c.transportFailed, c.timedOut, c.status, c.emptyBody), c.failure)
            << c.transportFailed << c.timedOut << c.status << c.emptyBody;
}

TEST(QVDownloadFailureNotices, OneMessagePerAccountFromTheFirstFailureUntilItsNextDownload)
{
    QVDownloadFailureNotices notices;
    // Counts handler calls, which shows that the handler runs only when the text has really
    // changed.
    int changes = 0;
    notices.setChangeHandler([&] { ++changes; });
    const QString first = QVDownloadFailure::ofKind(Kind::TimedOut).messageForAccount(kAccount);
    const QString second =
        QVDownloadFailure::ofKind(Kind::HttpStatus, 500).messageForAccount(QStringLiteral("shop@example.com"));

    // Refused credentials are told where the account is listed.
    notices.report(QStringLiteral("a1"), kAccount, refused(QStringLiteral("10002"), QStringLiteral("Authentication")));
    EXPECT_EQ(notices.text(), QString());
    EXPECT_EQ(changes, 0);

    // The first failure of the download is its reason; what fails after it adds nothing.
    notices.report(QStringLiteral("a1"), kAccount, QVDownloadFailure::ofKind(Kind::TimedOut));
    // The same account again: its first message stays and the handler is not called, so three
    // reports make two changes, one for each account.
    notices.report(QStringLiteral("a1"), kAccount, QVDownloadFailure::ofKind(Kind::CannotConnect));
    notices.report(QStringLiteral("a2"), QStringLiteral("shop@example.com"), QVDownloadFailure::ofKind(Kind::HttpStatus, 500));
    // Messages are joined by a line break in the order they were reported.
    EXPECT_EQ(notices.text(), first + u'\n' + second);
    EXPECT_EQ(changes, 2);

    // The next download of one account takes only its message away.
    notices.clear(QStringLiteral("a1"));
    EXPECT_EQ(notices.text(), second);
    // Clearing an account that has no message is no change, so the count stays at 3.
    notices.clear(QStringLiteral("a1"));
    EXPECT_EQ(changes, 3);
    notices.report(QStringLiteral("a1"), kAccount, QVDownloadFailure::ofKind(Kind::CannotConnect));
    // a1 now stands after a2, since its new message was reported later; the order does not follow
    // the account IDs.
    EXPECT_EQ(notices.text(),
              second + u'\n' + QVDownloadFailure::ofKind(Kind::CannotConnect).messageForAccount(kAccount));
}

TEST(QVDownloadFailureNotices, AFailureOfAnEarlierDownloadReportedLateIsNotTheNextOnesReason)
{
    QVDownloadFailureNotices notices;
    const QString account = QStringLiteral("a1");

    // A balance and a search queued in one turn are one download.
    const quint64 first = notices.clear(account);
    // clear() returns the number of the download it starts. A second call in the same turn of the
    // event loop must return the same number, or the balance's failure would count as out of date
    // once the search was queued.
    EXPECT_EQ(notices.clear(account), first);
    // The event loop has to run here; without a new turn the next clear() would still belong to
    // the first download.
    QEventLoop turns;
    QTimer::singleShot(10, &turns, &QEventLoop::quit);
    turns.exec();

    // The next download starts while the first one's search is still running; its failure comes
    // in afterwards and is not the new download's reason.
    const quint64 second = notices.clear(account);
    EXPECT_NE(second, first);
    // The last argument says which download the failure belongs to. The number is no longer the
    // current one, so nothing is stored.
    notices.report(account, kAccount, QVDownloadFailure::ofKind(Kind::HttpStatus, 500), first);
    EXPECT_EQ(notices.text(), QString());

    // With the current number the failure is taken, which also shows that the late one did not use
    // up the place of the first reason.
    notices.report(account, kAccount, QVDownloadFailure::ofKind(Kind::TimedOut), second);
    EXPECT_EQ(notices.text(), QVDownloadFailure::ofKind(Kind::TimedOut).messageForAccount(kAccount));
}
