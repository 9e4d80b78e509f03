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

QVPayPalConnection::Reply QVPayPalConnectorConnection::sendRequestWithFailure(const BWGeneratedObject& request)
{
    if (!m_connector)
        return {QByteArray(), QVDownloadFailure::ofKind(QVDownloadFailure::Kind::CannotConnect)};
    BWPayPalCallOutcome outcome;
    Reply reply{m_connector->sendRequest(request, &outcome).value_or(QByteArray()), std::nullopt};
    // Nothing sent at all (a refused endpoint or credentials) counts as no connection too.
    reply.failure = downloadFailureOfCall(outcome.error.has_value() || outcome.statusCode == 0, outcome.timedOut,
                                          outcome.statusCode, reply.data.isEmpty());
    // An answer refused for its size came, but cannot be used: it counts as unreadable.
    if (outcome.tooLarge)
        reply.failure = QVDownloadFailure::ofKind(QVDownloadFailure::Kind::Unreadable);
    return reply;
}
