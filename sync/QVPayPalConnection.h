#pragma once
// What an operation needs of a PayPal connector: the API identity and one blocking call. The real
// connector is adapted to it; unit tests script the answers.

#include <QtCore/QByteArray>
#include <QtCore/QString>

class BWGeneratedObject;

class QVPayPalConnection {
public:
    virtual ~QVPayPalConnection() = default;

    virtual QString username() const = 0;
    virtual QString password() const = 0;
    // Sends one request object (blocking) and returns the raw answer, empty after a transport error.
    virtual QByteArray sendRequest(const BWGeneratedObject& request) = 0;
};
