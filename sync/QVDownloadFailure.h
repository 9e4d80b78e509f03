#pragma once
// Why a download of an account failed, as the user is told it in the main window: the first
// failure an operation of the download met. It holds no answer text beyond PayPal's short message
// and nothing of the request, so the text made from it cannot show a secret or raw XML.

#include <QtCore/QString>

#include <optional>

struct QVDownloadFailure {
    // PagesRepeated: the search answers did not go on from page to page. UnreachedSecond: PayPal
    // listed only some transactions of one second (the download itself went on).
    enum class Kind { CannotConnect, TimedOut, HttpStatus, Unreadable, Refused, PagesRepeated, UnreachedSecond };

    Kind kind = Kind::CannotConnect;
    int httpStatus = 0;   // HttpStatus
    QString errorCode;    // Refused: PayPal's code of the first error
    QString shortMessage; // Refused: PayPal's short message of the first error
    qint64 second = 0;    // UnreachedSecond: its first microsecond since the epoch (UTC)
    int listed = 0;       // UnreachedSecond: how many of its transactions PayPal listed

    static QVDownloadFailure ofKind(Kind kind, int httpStatus = 0)
    {
        QVDownloadFailure failure;
        failure.kind = kind;
        failure.httpStatus = httpStatus;
        return failure;
    }

    static QVDownloadFailure ofUnreachedSecond(qint64 second, int listed)
    {
        QVDownloadFailure failure = ofKind(Kind::UnreachedSecond);
        failure.second = second;
        failure.listed = listed;
        return failure;
    }

    // Refused credentials are shown where the account is listed, not as a failed download.
    bool isCredentialRefusal() const;
    // The plain reason, e.g. "PayPal could not be reached".
    QString reason() const;
    // The whole message naming the account.
    QString messageForAccount(const QString& accountName) const;

    bool operator==(const QVDownloadFailure&) const = default;
};

// The failure of one call from how its transport went; none when an answer with a 2xx status and a
// body came. An empty body is no answer, as when the service went away in mid-call.
std::optional<QVDownloadFailure> downloadFailureOfCall(bool transportFailed, bool timedOut, int httpStatus,
                                                       bool emptyBody);
