#pragma once
// What an operation needs of a PayPal connector: the API identity and one blocking call. The real
// connector is adapted to it; unit tests script the answers.

#include "sync/QVDownloadFailure.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <optional>

class BWGeneratedObject;

class QVPayPalConnection {
public:
    virtual ~QVPayPalConnection() = default;

    virtual QString username() const = 0;
    virtual QString password() const = 0;
    // Sends one request object (blocking) and returns the raw answer, empty after a transport error.
    virtual QByteArray sendRequest(const BWGeneratedObject& request) = 0;

    struct Reply {
        QByteArray data;
        std::optional<QVDownloadFailure> failure; // why the call failed at the transport level
    };
    // The same with why a call failed; without more to go on, no data means no connection.
    virtual Reply sendRequestWithFailure(const BWGeneratedObject& request)
    {
        Reply reply{sendRequest(request), std::nullopt};
        if (reply.data.isEmpty())
            reply.failure = QVDownloadFailure::ofKind(QVDownloadFailure::Kind::CannotConnect);
        return reply;
    }
};
