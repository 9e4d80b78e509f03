#pragma once
// A pair of socket streams to a host and port, made but not yet opened. A TCP socket reads and
// writes through one object, so on Linux the input and the output stream are the same socket.

#include <QtCore/QString>
#include <QtNetwork/QTcpSocket>

#include <memory>

namespace bw::stream {

// A socket that knows where it is to connect; nothing happens on the network until openStream().
class HostSocketStream : public QTcpSocket {
    Q_OBJECT
public:
    HostSocketStream(QString hostName, quint16 port, QObject* parent = nullptr);

    const QString& hostName() const { return m_hostName; }
    quint16 hostPort() const { return m_port; }

    // Starts connecting both directions; connected() or errorOccurred() tell how it went.
    void openStream();

private:
    QString m_hostName;
    quint16 m_port;
};

// Hands out the (shared) socket in both places. A broken precondition (absent host name or place,
// port outside 1 to 65535) goes to the assertion handler, leaves both places as they were and
// answers false.
bool getStreamsToHostNamed(const QString& hostName, quint32 port, std::shared_ptr<HostSocketStream>* inputStream,
                           std::shared_ptr<HostSocketStream>* outputStream);

} // namespace bw::stream
