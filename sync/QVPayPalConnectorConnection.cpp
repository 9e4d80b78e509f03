#include "sync/QVPayPalConnectorConnection.h"

QVPayPalConnectorConnection::QVPayPalConnectorConnection(std::shared_ptr<BWPayPalConnector> connector)
    : m_connector(std::move(connector))
{
}

QString QVPayPalConnectorConnection::username() const
{
    return m_connector ? m_connector->username() : QString();
}

QString QVPayPalConnectorConnection::password() const
{
    return m_connector ? m_connector->password() : QString();
}

QByteArray QVPayPalConnectorConnection::sendRequest(const BWGeneratedObject& request)
{
    if (!m_connector)
        return QByteArray();
    return m_connector->sendRequest(request).value_or(QByteArray());
}
