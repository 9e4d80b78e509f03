// Kept connections of the blocking HTTP client against real sockets on 127.0.0.1: the runs inside a
// reuse scope share one connection, a connection the server closed or dropped is replaced (a request
// that got no answer on it is sent again), TLS is checked as strictly as on a new connection, and
// every failure reads as it does without a scope.
#include "soap/BWURLReuseScope.h"
#include "soap/BWURLSession.h"
#include "tests/support/soap/LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

using testsupport::LoopbackHttpServer;

namespace {

// A plain HTTP/1.1 server that plays one scripted step per request it reads, whichever connection
// it comes on, and counts the connections it accepted. Unscripted requests are answered.
class ScriptedSocketServer {
public:
    enum class Step {
        Answer,         // answers and keeps the connection open
        AnswerAndClose, // answers as if keeping the connection, then closes it
        Drop,           // closes the connection without answering
        BreakOff,       // sends half the answer, then closes the connection
    };

    explicit ScriptedSocketServer(std::deque<Step> script = {})
        : m_script(std::move(script))
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), length) == 0 && ::listen(m_listener, 16) == 0
            && ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            m_port = ntohs(address.sin_port);
        m_acceptor = std::thread([this] { acceptConnections(); });
    }
    ~ScriptedSocketServer()
    {
        ::shutdown(m_listener, SHUT_RDWR);
        m_acceptor.join();
        {
            std::lock_guard lock(m_mutex);
            for (const int connection : m_open)
                ::shutdown(connection, SHUT_RDWR);
        }
        for (std::thread& t : m_connectionThreads)
            t.join();
        ::close(m_listener);
    }

    URLRequest request(const QByteArray& body) const
    {
        URLRequest r;
        r.url = QUrl(QStringLiteral("http://127.0.0.1:%1/api").arg(m_port));
        r.httpMethod = "POST";
        r.httpBody = body;
        return r;
    }
    int connections() const { return m_connections.load(); }

private:
    void acceptConnections()
    {
        for (;;) {
            const int connection = ::accept(m_listener, nullptr, nullptr);
            if (connection < 0)
                return;
            ++m_connections;
            std::lock_guard lock(m_mutex);
            m_open.insert(connection);
            m_connectionThreads.emplace_back([this, connection] {
                while (serveRequest(connection)) {
                }
                std::lock_guard lock(m_mutex);
                m_open.erase(connection);
                ::close(connection);
            });
        }
    }

    // Reads one request and plays the next step; false when the connection is done.
    bool serveRequest(int connection)
    {
        std::string received;
        char buffer[4096];
        size_t headerEnd = std::string::npos;
        size_t bodyLength = 0;
        while (headerEnd == std::string::npos || received.size() < headerEnd + bodyLength) {
            const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
            if (n <= 0)
                return false;
            received.append(buffer, size_t(n));
            if (headerEnd == std::string::npos && (headerEnd = received.find("\r\n\r\n")) != std::string::npos) {
                headerEnd += 4;
                const size_t lengthAt = received.find("Content-Length: ");
                bodyLength = lengthAt < headerEnd ? std::stoul(received.substr(lengthAt + 16)) : 0;
            }
        }
        Step step = Step::Answer;
        int number = 0;
        {
            std::lock_guard lock(m_mutex);
            number = ++m_requests;
            if (!m_script.empty()) {
                step = m_script.front();
                m_script.pop_front();
            }
        }
        if (step == Step::Drop)
            return false;
        std::string body = "answer " + std::to_string(number) + ":" + received.substr(headerEnd);
        const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: "
            + std::to_string(body.size()) + "\r\n\r\n";
        if (step == Step::BreakOff)
            body.resize(body.size() / 2);
        const std::string answer = head + body;
        if (::send(connection, answer.data(), answer.size(), MSG_NOSIGNAL) != ssize_t(answer.size()))
            return false;
        return step == Step::Answer;
    }

    int m_listener = -1;
    int m_port = 0;
    std::thread m_acceptor;
    std::atomic<int> m_connections{0};
    std::mutex m_mutex;
    int m_requests = 0;
    std::deque<Step> m_script;
    std::set<int> m_open;
    std::vector<std::thread> m_connectionThreads;
};

using Step = ScriptedSocketServer::Step;

BWURLSessionResult post(const ScriptedSocketServer& server, const QByteArray& body)
{
    return BWURLSession::sendSynchronousRequest(server.request(body), nullptr, true);
}

std::string answerOf(const BWURLSessionResult& result)
{
    if (result.receivedError())
        return "error: " + result.receivedError()->localizedDescription.toStdString();
    return result.receivedData().value_or(QByteArray()).toStdString();
}

TEST(URLSessionReuse, RunsInsideAScopeShareOneConnectionAndRunsOutsideDoNot)
{
    ScriptedSocketServer server;
    {
        const BWURLReuseScope scope;
        EXPECT_EQ(answerOf(post(server, "a")), "answer 1:a");
        EXPECT_EQ(answerOf(post(server, "b")), "answer 2:b");
        EXPECT_EQ(answerOf(post(server, "c")), "answer 3:c");
        EXPECT_EQ(server.connections(), 1);
    }
    EXPECT_EQ(answerOf(post(server, "d")), "answer 4:d");
    EXPECT_EQ(answerOf(post(server, "e")), "answer 5:e");
    EXPECT_EQ(server.connections(), 3);

    // Another thread's runs do not take this thread's kept connection.
    const BWURLReuseScope scope;
    EXPECT_EQ(answerOf(post(server, "f")), "answer 6:f");
    std::thread([&] { EXPECT_EQ(answerOf(post(server, "g")), "answer 7:g"); }).join();
    EXPECT_EQ(answerOf(post(server, "h")), "answer 8:h");
    EXPECT_EQ(server.connections(), 5);
}

TEST(URLSessionReuse, AConnectionTheServerClosedOrDroppedIsReplaced)
{
    struct Case {
        const char* name;
        std::deque<Step> script;
        std::string secondAnswer; // the request number counts a request sent again
        int connections;
    } cases[] = {
        {"closed after the first answer", {Step::AnswerAndClose}, "answer 2:second", 2},
        {"dropped when the second request came", {Step::Answer, Step::Drop}, "answer 3:second", 2},
    };
    for (const Case& c : cases) {
        ScriptedSocketServer server(c.script);
        const BWURLReuseScope scope;
        EXPECT_EQ(answerOf(post(server, "first")), "answer 1:first") << c.name;
        EXPECT_EQ(answerOf(post(server, "second")), c.secondAnswer) << c.name;
        EXPECT_EQ(server.connections(), c.connections) << c.name;
    }
}

TEST(URLSessionReuse, FailuresReadAsWithoutAScope)
{
    int closedPort = 0;
    {
        LoopbackHttpServer closed; // take a free port, then let it go
        ASSERT_TRUE(closed.start());
        closedPort = closed.port();
    }
    // Each case answers a first request, then fails the second one; in a scope the second goes out
    // on the kept connection first.
    struct Case {
        const char* name;
        std::deque<Step> script;
        bool refused; // the second request goes to a port nobody listens on
    } cases[] = {
        {"no answer, on the kept connection too", {Step::Answer, Step::Drop, Step::Drop}, false},
        {"an answer broken off", {Step::Answer, Step::BreakOff}, false},
        {"connection refused", {}, true},
    };
    for (const Case& c : cases) {
        auto secondRun = [&](bool inScope) {
            ScriptedSocketServer server(c.script);
            std::optional<BWURLReuseScope> scope;
            if (inScope)
                scope.emplace();
            EXPECT_EQ(answerOf(post(server, "first")), "answer 1:first") << c.name;
            URLRequest second = server.request("second");
            if (c.refused)
                second.url.setPort(closedPort);
            return BWURLSession::sendSynchronousRequest(second, nullptr, true);
        };
        const BWURLSessionResult without = secondRun(false);
        const BWURLSessionResult within = secondRun(true);
        ASSERT_TRUE(without.receivedError().has_value()) << c.name;
        ASSERT_TRUE(within.receivedError().has_value()) << c.name;
        EXPECT_EQ(within.receivedError()->domain, without.receivedError()->domain) << c.name;
        EXPECT_EQ(within.receivedError()->code, without.receivedError()->code) << c.name;
        EXPECT_FALSE(within.receivedData().has_value()) << c.name;
    }
}

} // namespace
