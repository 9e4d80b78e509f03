// The socket-stream pair against a real listening socket on 127.0.0.1.
#include "kit_extras/data/SocketStreams.h"

#include "platform/Assert.h"

#include <QtNetwork/QTcpServer>
#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

using bw::stream::HostSocketStream;

TEST(SocketStreams, HandsOutOneUnopenedSocketThatConnectsWhenOpened)
{
    QTcpServer server;
    // Without a port argument the system picks a free one, which serverPort() reports below.
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));

    std::shared_ptr<HostSocketStream> input, output;
    ASSERT_TRUE(bw::stream::getStreamsToHostNamed(QStringLiteral("127.0.0.1"), server.serverPort(), &input, &output));
    ASSERT_TRUE(input);
    // Both places receive the same socket, so reading and writing share a single connection.
    EXPECT_EQ(input, output);
    EXPECT_EQ(input->state(), QAbstractSocket::UnconnectedState);
    EXPECT_FALSE(server.hasPendingConnections());

    // The spy must exist before the stream is opened, or a fast local connection could be missed.
    QSignalSpy connected(input.get(), &QTcpSocket::connected);
    input->openStream();
    ASSERT_TRUE(connected.wait(5000));
    // The spy's event loop may already have taken the connection in.
    ASSERT_TRUE(server.hasPendingConnections() || server.waitForNewConnection(5000));
    // The returned socket is a child of the server, which deletes it; the test must not.
    QTcpSocket* peer = server.nextPendingConnection();
    ASSERT_NE(peer, nullptr);

    // Each direction goes through a different pointer: written through output, the answer read
    // through input.
    output->write("ping");
    ASSERT_TRUE(output->waitForBytesWritten(5000));
    ASSERT_TRUE(peer->waitForReadyRead(5000));
    EXPECT_EQ(peer->readAll(), QByteArray("ping"));
    peer->write("pong");
    ASSERT_TRUE(peer->waitForBytesWritten(5000));
    ASSERT_TRUE(input->waitForReadyRead(5000));
    EXPECT_EQ(input->readAll(), QByteArray("pong"));
}

TEST(SocketStreams, BrokenPreconditionsLeaveThePlacesUntouched)
{
    struct Case {
        const char* name;
        QString host;
        quint32 port;
        bool inputPlace;
        bool outputPlace;
        QString message;
    };
    // Each row breaks one precondition and names the message expected for it. The port is a
    // quint32, so 65536 reaches the check as it is; in 16 bits it would wrap to 0.
    const Case cases[] = {
        {"no host", QString(), 80, true, true, QStringLiteral("Invalid parameter not satisfying: nil != hostName")},
        {"no input place", QStringLiteral("localhost"), 80, false, true,
         QStringLiteral("Invalid parameter not satisfying: NULL != inputStreamPtr")},
        {"no output place", QStringLiteral("localhost"), 80, true, false,
         QStringLiteral("Invalid parameter not satisfying: NULL != outputStreamPtr")},
        {"port 0", QStringLiteral("localhost"), 0, true, true,
         QStringLiteral("Invalid parameter not satisfying: (port > 0) && (port < 65536)")},
        {"port 65536", QStringLiteral("localhost"), 65536, true, true,
         QStringLiteral("Invalid parameter not satisfying: (port > 0) && (port < 65536)")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<platform::AssertionFailure> failures;
        const auto previous =
            platform::setAssertionHandler([&](const platform::AssertionFailure& f) { failures.append(f); });
        // Both places start out holding a recognisable socket, so a failing call that overwrote or
        // cleared them would show up below.
        auto keptIn = std::make_shared<HostSocketStream>(QStringLiteral("kept"), 1);
        auto keptOut = keptIn;
        const bool ok = bw::stream::getStreamsToHostNamed(c.host, c.port, c.inputPlace ? &keptIn : nullptr,
                                                          c.outputPlace ? &keptOut : nullptr);
        // Restored before the checks, because ASSERT_EQ can leave the test early and the handler
        // refers to this iteration's list.
        platform::setAssertionHandler(previous);
        EXPECT_FALSE(ok);
        // One broken rule reports one failure; the call does not go on to further checks.
        ASSERT_EQ(failures.size(), 1);
        EXPECT_EQ(failures.front().message, c.message);
        EXPECT_EQ(keptIn->hostName(), QStringLiteral("kept"));
        EXPECT_EQ(keptOut, keptIn);
    }
}

TEST(SocketStreams, AnEmptyHostNameIsPresentNotAbsent)
{
    std::shared_ptr<HostSocketStream> input, output;
    ASSERT_TRUE(bw::stream::getStreamsToHostNamed(QStringLiteral(""), 65535, &input, &output));
    // 65535 is the highest port accepted, the counterpart of the refused 65536 above. Success
    // again leaves the socket unconnected, so no host lookup result is needed.
    EXPECT_EQ(input->hostPort(), 65535);
    EXPECT_EQ(input->state(), QAbstractSocket::UnconnectedState);
}
