/*
 * Makes one TCP socket that remembers its host and port, hands it out as both input and output
 * stream, and connects when openStream() is called.
 */
#include "kit_extras/data/SocketStreams.h"

#include "platform/Assert.h"

namespace bw::stream {

HostSocketStream::HostSocketStream(QString hostName, quint16 port, QObject* parent)
    : QTcpSocket(parent), m_hostName(std::move(hostName)), m_port(port)
{
}

void HostSocketStream::openStream()
{
    // Both streams are the same object, so opening the second while the first is connecting must
    // do nothing.
    if (state() == QAbstractSocket::UnconnectedState)
        connectToHost(m_hostName, m_port);
}

bool getStreamsToHostNamed(const QString& hostName, quint32 port, std::shared_ptr<HostSocketStream>* inputStream,
                           std::shared_ptr<HostSocketStream>* outputStream)
{
    if (!QV_ASSERT_MSG(!hostName.isNull(), QStringLiteral("Invalid parameter not satisfying: nil != hostName")) ||
        !QV_ASSERT_MSG(inputStream != nullptr, QStringLiteral("Invalid parameter not satisfying: NULL != inputStreamPtr")) ||
        !QV_ASSERT_MSG(outputStream != nullptr,
                       QStringLiteral("Invalid parameter not satisfying: NULL != outputStreamPtr")) ||
        !QV_ASSERT_MSG(port > 0 && port < 65536,
                       QStringLiteral("Invalid parameter not satisfying: (port > 0) && (port < 65536)")))
        return false;
    // The range check above keeps the narrowing exact; 65536 would become 0. The socket lives
    // until the last shared pointer to it goes.
    auto socket = std::make_shared<HostSocketStream>(hostName, quint16(port));
    *inputStream = socket;
    *outputStream = socket;
    return true;
}

} // namespace bw::stream
