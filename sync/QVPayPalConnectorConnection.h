#pragma once
// The connection of the program: a PayPal connector (one endpoint, one API identity).

#include "soap/BWPayPalConnector.h"
#include "sync/QVPayPalConnection.h"

#include <memory>

class QVPayPalConnectorConnection : public QVPayPalConnection {
public:
    explicit QVPayPalConnectorConnection(std::shared_ptr<BWPayPalConnector> connector);

    QString username() const override;
    QString password() const override;
    // A transport error gives empty data.
    QByteArray sendRequest(const BWGeneratedObject& request) override;
    Reply sendRequestWithFailure(const BWGeneratedObject& request) override;

    const std::shared_ptr<BWPayPalConnector>& connector() const { return m_connector; }

private:
    std::shared_ptr<BWPayPalConnector> m_connector;
};
