/*
 * Turns a failure's kind and details into the sentences shown to the user, and sorts the outcome
 * of one call into a failure or none. messageForAccount() wraps the text of reason(), which cleans
 * PayPal's short message with plainShortMessage() for a refusal and formats the time with
 * secondText() for an unreached second.
 */
#include "sync/QVDownloadFailure.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QTimeZone>

namespace {

struct Texts {
    Q_DECLARE_TR_FUNCTIONS(QVDownloadFailure)
};

// The second in the user's time zone, to the second.
QString secondText(qint64 microseconds)
{
    // Whole division drops the fraction of a millisecond: 1,500,999 microseconds become 1500 ms,
    // shown as second 1.
    return QDateTime::fromMSecsSinceEpoch(microseconds / 1000, QTimeZone::utc())
        .toLocalTime()
        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// PayPal's short message as one plain line of bounded length.
QString plainShortMessage(const QString& message)
{
    constexpr qsizetype kMaxLength = 120;
    QString line;
    // Control characters that are not white space would get past simplified(); as spaces they are
    // folded with their neighbours.
    for (const QChar c : message)
        line.append(c.isPrint() ? c : QChar(u' '));
    line = line.simplified();
    // messageForAccount() adds its own full stop after this text. A message of dots alone becomes
    // empty, and reason() then leaves it out.
    while (line.endsWith(u'.'))
        line.chop(1);
    // A text of 121 characters is cut to 119 plus the ellipsis, so the result is at most 120 long.
    if (line.size() > kMaxLength)
        line = line.left(kMaxLength - 1).trimmed() + QChar(0x2026);
    return line;
}

} // namespace

bool QVDownloadFailure::isCredentialRefusal() const
{
    return kind == Kind::Refused && errorCode == u"10002";
}

QString QVDownloadFailure::reason() const
{
    switch (kind) {
    case Kind::CannotConnect:
        return Texts::tr("PayPal could not be reached");
    case Kind::TimedOut:
        return Texts::tr("PayPal did not answer in time");
    case Kind::HttpStatus:
        return Texts::tr("PayPal answered with an error (HTTP %1)").arg(httpStatus);
    case Kind::Unreadable:
        return Texts::tr("PayPal's answer could not be read");
    case Kind::PagesRepeated:
        return Texts::tr("PayPal answered the same transactions again instead of older ones");
    case Kind::UnreachedSecond:
        return Texts::tr("PayPal listed %1 of the transactions of %2 and may hold more of that second")
            .arg(QString::number(listed), secondText(second));
    case Kind::Refused: {
        const QString message = plainShortMessage(shortMessage);
        return message.isEmpty() ? Texts::tr("PayPal refused the request")
                                 : Texts::tr("PayPal refused the request: %1").arg(message);
    }
    }
    return Texts::tr("PayPal could not be reached");
}

QString QVDownloadFailure::messageForAccount(const QString& accountName) const
{
    if (kind == Kind::UnreachedSecond)
        return Texts::tr("The last download from %1 is incomplete: %2. Nothing stored was lost; the next "
                         "download tries again.")
            .arg(accountName, reason());
    return Texts::tr("The last download from %1 failed: %2. Nothing stored was lost; try again later.")
        .arg(accountName, reason());
}

std::optional<QVDownloadFailure> downloadFailureOfCall(bool transportFailed, bool timedOut, int httpStatus,
                                                       bool emptyBody)
{
    // An empty body matters only with a 2xx status: an empty 200 counts as no connection, or as a
    // timeout when timedOut is set, while an empty 500 goes on to be reported as HttpStatus.
    if (transportFailed || (emptyBody && httpStatus >= 200 && httpStatus < 300))
        return QVDownloadFailure::ofKind(timedOut ? QVDownloadFailure::Kind::TimedOut : QVDownloadFailure::Kind::CannotConnect);
    if (httpStatus >= 200 && httpStatus < 300)
        return std::nullopt;
    return QVDownloadFailure::ofKind(QVDownloadFailure::Kind::HttpStatus, httpStatus);
}
