#pragma once
// A fake of PayPal's classic SOAP API on 127.0.0.1, for tests and the fake-paypal tool: it answers
// TransactionSearch, GetTransactionDetails, GetBalance, GetPalDetails, RefundTransaction and MassPay
// from a dataset per account in PayPal's schema, checks the credentials of the HTTP header fields
// and of the SOAP header (error 10002 on a mismatch), plays scripted or standing faults, and records
// every call.
//
//     FakePayPalService paypal;                      // or FakePayPalService(Transport::Https)
//     paypal.addAccount({.username = "u", .password = "p", .signature = "s", .palID = "PAL1"});
//     paypal.addTransaction("u", FakeTransaction::example("TX1", microsecondsOf(2024, 3, 1)));
//     ASSERT_TRUE(paypal.start());
//     connector.setAPIURL(paypal.apiURL());           // https: trust paypal.trustedCertificatePem()

#include "tools/fake-paypal/service/FakePayPalData.h"
#include "tools/fake-paypal/service/FakeSoapXml.h"
#include "tools/fake-paypal/service/LoopbackHttpServer.h"

#include <QtCore/QHash>
#include <QtCore/QString>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace fakepaypal {

// Microseconds since 1970 UTC of a calendar time, for datasets.
qint64 microsecondsOf(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

class FakePayPalService {
public:
    enum class Transport { Http, Https };

    explicit FakePayPalService(Transport transport = Transport::Http);
    ~FakePayPalService();
    FakePayPalService(const FakePayPalService&) = delete;
    FakePayPalService& operator=(const FakePayPalService&) = delete;

    bool start(int port = 0); // 0: a free port
    void stop(); // also releases stalled calls
    int port() const { return m_server.port(); }
    // The SOAP endpoint, e.g. "http://127.0.0.1:40123/2.0/".
    QString apiURL() const;
    // Where the scripted redirect points; it records hits but never answers an API call.
    QString redirectTargetURL() const;
    int redirectTargetHits() const { return m_redirectHits.load(); }
    // Https: the test CA's certificate a client must trust.
    QByteArray trustedCertificatePem() const { return m_server.trustedCertificatePem(); }

    // The datasets. Safe to change while the service runs.
    void addAccount(const FakePayPalAccount& account);
    void addTransaction(const QString& username, const FakeTransaction& transaction);
    void updateAccount(const QString& username, const std::function<void(FakePayPalAccount&)>& change);
    std::optional<FakePayPalAccount> account(const QString& username) const;

    // Faults for coming calls, consumed in order by the first call that fits each.
    void scriptFault(const FakeScriptedFault& fault);
    void scriptFaults(const QList<FakeScriptedFault>& faults);
    void clearScriptedFaults();
    // A fault for every coming call (after the scripted ones) until cleared with nullopt.
    void setStandingFault(std::optional<FakeScriptedFault> fault);
    // A delay before every answer.
    void setLatency(std::chrono::milliseconds latency);
    // The service's "now" (Timestamp of answers, new refund and mass-payment transactions).
    void setClock(std::function<qint64()> nowMicroseconds);

    QList<FakeCall> calls() const;
    int callCount(const QString& operation = QString()) const;
    // The connections the recorded calls came over, told apart by the client's port (where thousands
    // of short connections come one after another, the system may give a later one an earlier port,
    // and fewer are counted).
    int connectionCount() const;
    void clearCalls();
    // The bytes of Oversized answers written to connections so far (what a client did not refuse
    // early enough, plus what the system buffered).
    qint64 oversizedBytesSent() const { return m_oversizedBytesSent.load(); }
    int peakCallsInFlight() const { return m_peakInFlight.load(); }
    void resetPeakCallsInFlight() { m_peakInFlight = m_inFlight.load(); }
    QList<FakeRefundRecord> refunds() const;
    QList<FakeMassPayRecord> massPayments() const;

private:
    struct Answer {
        int status = 200;
        QByteArray body;
    };
    // Lookups into one account's transactions, rebuilt lazily after the dataset changes so that
    // a call costs the size of its answer, not of the whole dataset.
    struct TransactionIndex {
        bool valid = false;
        QHash<QString, QList<qsizetype>> positionsByID; // dataset order
        std::vector<qsizetype> newestFirst;              // stable by timestamp, newest first
    };
    const TransactionIndex& indexFor(qsizetype accountPosition);
    void invalidateIndexes() { m_indexes.clear(); }
    void handle(const httplib::Request& request, httplib::Response& response);
    std::optional<FakeScriptedFault> takeFault(const QString& operation);
    // Fills the call's operation, fields and SOAP credentials; the request element, if any.
    static const FakeXmlElement* readCall(FakeCall& call, const FakeXmlElement* envelope);
    Answer answer(FakeCall& call, const httplib::Request& request, const FakeXmlElement* envelope,
                  const FakeXmlElement* requestElement);
    Answer answerOperation(FakeCall& call, const FakeXmlElement& requestElement, qsizetype accountPosition);
    qint64 now() const;
    QString nextTransactionID(const QString& prefix);

    LoopbackHttpServer m_server;
    mutable std::mutex m_mutex;
    QList<FakePayPalAccount> m_accounts;
    std::vector<TransactionIndex> m_indexes; // parallel to m_accounts when filled
    std::deque<FakeScriptedFault> m_faults;
    std::optional<FakeScriptedFault> m_standingFault;
    QList<FakeCall> m_calls;
    QList<FakeRefundRecord> m_refunds;
    QList<FakeMassPayRecord> m_massPayments;
    std::chrono::milliseconds m_latency{0};
    std::function<qint64()> m_clock;
    int m_nextID = 1;
    std::atomic<int> m_inFlight{0};
    std::atomic<int> m_peakInFlight{0};
    std::atomic<int> m_redirectHits{0};
    std::atomic<qint64> m_oversizedBytesSent{0};
};

} // namespace fakepaypal
