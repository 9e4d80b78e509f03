// The updater service's client against a scripted service on a local socket.
#include "platform/AlertRunner.h"
#include "updater/BWUpdaterXPCService.h"

#include <gtest/gtest.h>

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QTemporaryDir>
#include <QtNetwork/QLocalServer>
#include <QtNetwork/QLocalSocket>
#include <QtTest/QTest>

#include <atomic>
#include <thread>

namespace {

// Answers each request line with the next scripted answer and records what it got; runs on its own thread.
class ScriptedService {
public:
    // The answers fix how many connections are served, one for each. If a test makes fewer calls
    // than it has answers, the thread waits up to ten seconds for the missing one before it gives
    // up.
    explicit ScriptedService(QString path, std::vector<QByteArray> answers) : m_path(std::move(path))
    {
        // Server and sockets are created inside the thread because Qt's socket objects belong to
        // the thread that makes them. The blocking waits below do the work of an event loop.
        m_thread = std::thread([this, answers = std::move(answers)] {
            QLocalServer server;
            // A socket file left from before would make listen() fail.
            QLocalServer::removeServer(m_path);
            if (!server.listen(m_path))
                return;
            // Set after listen() has succeeded, so the constructor does not return while a client
            // would still be turned away.
            m_listening = true;
            for (const QByteArray& answer : answers) {
                if (!server.waitForNewConnection(10000))
                    return;
                QLocalSocket* socket = server.nextPendingConnection();
                QByteArray line;
                // A request may arrive in pieces, so reading goes on until the newline that ends
                // it, or until five seconds pass without data.
                while (!line.contains('\n') && socket->waitForReadyRead(5000))
                    line += socket->readAll();
                // Stored before the answer goes out, so a caller that has its answer finds its
                // request in the list.
                m_requests.push_back(QJsonDocument::fromJson(line.trimmed()).object());
                // An empty answer in the script means closing the connection without a word.
                if (!answer.isEmpty()) {
                    socket->write(answer + "\n");
                    socket->waitForBytesWritten(5000);
                }
                socket->disconnectFromServer();
                delete socket;
            }
        });
        EXPECT_TRUE(QTest::qWaitFor([this] { return m_listening.load(); }, 5000));
    }
    // Waits for the thread to finish; destroying a std::thread that is still joinable would end
    // the process.
    ~ScriptedService() { m_thread.join(); }
    std::vector<QJsonObject> requests() { return m_requests; }

private:
    QString m_path;
    std::thread m_thread;
    std::atomic<bool> m_listening{false};
    std::vector<QJsonObject> m_requests;
};

// The socket path, the timeout and the alert runner are static settings shared by the whole
// process, so TearDown puts back what SetUp changed.
class ServiceClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        BWUpdaterXPCService::setSocketPathForTests(dir.filePath("service"));
        // Three seconds, so a service that does not reply costs the test little; TearDown sets ten
        // minutes again.
        BWUpdaterXPCService::setReplyTimeoutMs(3000);
        // install() hands back the runner it replaces, which is kept for TearDown.
        previous = platform::AlertRunner::install(alerts);
    }
    void TearDown() override
    {
        BWUpdaterXPCService::setSocketPathForTests({});
        BWUpdaterXPCService::setReplyTimeoutMs(10 * 60 * 1000);
        platform::AlertRunner::install(previous);
    }
    QTemporaryDir dir;
    std::shared_ptr<platform::ScriptedAlertRunner> alerts = std::make_shared<platform::ScriptedAlertRunner>();
    std::shared_ptr<platform::AlertRunner> previous;
};

} // namespace

TEST_F(ServiceClientTest, RequestsReachTheServiceInTheirShapes)
{
    // One answer for each of the six calls below, in the same order.
    ScriptedService service(dir.filePath("service"),
                            {R"({"success":true})",
                             R"({"success":false,"error":{"domain":"svc","code":13,"description":"denied"}})",
                             R"({"status":3})", R"({"status":9})", "{}", "{}"});
    std::optional<BWError> error;
    EXPECT_TRUE(BWUpdaterXPCService::copyPathWithAuthentication("/a", "/b", &error));
    EXPECT_FALSE(error);
    EXPECT_FALSE(BWUpdaterXPCService::movePathWithAuthentication("/c", "/d", &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->localizedDescription, "denied");
    EXPECT_EQ(error->code, 13);
    // A status other than 0 is returned as it is; it does not become the default of -1.
    EXPECT_EQ(BWUpdaterXPCService::terminationStatusOfTaskWithLaunchPath("unzip", {"-o", "x.zip"}), 3);
    // A started task counts as started whatever its later status.
    EXPECT_TRUE(BWUpdaterXPCService::launchTaskWithLaunchPath("unzip", {"x"}));
    BWUpdaterXPCService::waitForApplicationWithProcessIDToQuit(4242, "/opt/Quorvel", "/tmp/t");
    BWUpdaterXPCService::releaseItemAtPathFromQuarantine("/tmp/t/q.zip");

    const auto requests = service.requests();
    ASSERT_EQ(requests.size(), 6u);
    EXPECT_EQ(requests[0]["operation"], "copyPathWithAuthentication");
    EXPECT_EQ(requests[0]["source"], "/a");
    EXPECT_EQ(requests[0]["destination"], "/b");
    EXPECT_EQ(requests[1]["operation"], "movePathWithAuthentication");
    EXPECT_EQ(requests[2]["operation"], "launchTaskWithLaunchPath");
    // Running a task to its end and merely starting one use the same operation and differ in this
    // flag alone.
    EXPECT_EQ(requests[2]["waitUntilExit"], true);
    EXPECT_EQ(requests[2]["arguments"].toArray().size(), 2);
    EXPECT_EQ(requests[3]["waitUntilExit"], false);
    EXPECT_EQ(requests[4]["operation"], "waitForApplicationWithProcessIDToQuit");
    EXPECT_EQ(requests[4]["processID"], 4242);
    EXPECT_EQ(requests[5]["operation"], "releaseItemAtPathFromQuarantine");
    EXPECT_TRUE(alerts->shown().empty());
}

TEST_F(ServiceClientTest, AnUnreachableOrSilentServiceGivesTheDefaultAnswers)
{
    // Nothing listens at the socket path yet, so the calls below fail at the connection and give
    // false or -1.
    std::optional<BWError> error;
    EXPECT_FALSE(BWUpdaterXPCService::copyPathWithAuthentication("/a", "/b", &error));
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->localizedDescription.contains("cannot be reached"));
    EXPECT_EQ(BWUpdaterXPCService::terminationStatusOfTaskWithLaunchPath("unzip", {}), -1);
    EXPECT_FALSE(BWUpdaterXPCService::launchTaskWithLaunchPath("unzip", {}));
    // The relaunch request presents the error on the main thread and returns.
    BWUpdaterXPCService::waitForApplicationWithProcessIDToQuit(4242, "/opt/Quorvel", "/tmp/t");
    // The alert comes through the main thread's event loop, which runs while this waits.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !alerts->shown().empty(); }, 5000));
    EXPECT_EQ(alerts->shown()[0].messageText, "Update Error");

    // A service that drops the request without an answer.
    ScriptedService silent(dir.filePath("service"), {QByteArray()});
    // The connection works this time and is closed without a line, which gives the same -1 as no
    // service at all.
    EXPECT_EQ(BWUpdaterXPCService::terminationStatusOfTaskWithLaunchPath("unzip", {}), -1);
}
