#pragma once
// A fake PayPal over https on 127.0.0.1 for journeys through the program's own assembly: a
// generated history served from a test CA's certificate, the program's endpoint list enciphered
// for a key made for the run, and the CA trusted for this fixture's life only.
//
//     FakePayPalFixture paypal({.seed = 7, .accounts = 2, .transactionsPerAccount = 300});
//     ASSERT_TRUE(paypal.start()) << paypal.error().toStdString();
//     // In this process the program's endpoints now name the fake and trust its CA.
//     const FakePayPalAccount& first = paypal.account(0);  // username, password, signature to type
//     paypal.accountEmail(0);                               // and the e-mail address
//     paypal.transactions(0);                               // what a full download must store
//     paypal.addNewTransactions(0, 5);                      // "since the last download" brings these
//     paypal.addTransactionsInOneSecond(0, 130, second);    // more than a search page in one second
//     paypal.service().refunds(); paypal.service().massPayments(); paypal.service().calls();
//     paypal.failWith(FakeFault::Http500);                  // every call, until paypal.recover()
//     paypal.failWith(FakeFault::Stall);                    // no answer: the program's time-out
//     paypal.goDown(); paypal.comeBack();                   // connections refused, then served again
//     paypal.service().scriptFault({FakeFault::SoapFault500, QStringLiteral("TransactionSearch")}); // one call
//     // The program as a process: QProcess with paypal.processEnvironment(), started as
//     // paypal.prepareProgram(<built quorvel>), which runs it with the run folder's resources.
//
// Failure kinds: Stall (time-out), Http500, SoapFault500, InvalidCredentials (error 10002), NonXml
// (a malformed answer), Latency (with delayMs), Oversized (an answer of 32 MB). When it ends, the environment, the bundle's resource
// folder and the program's endpoint configuration are put back.

#include "tools/fake-paypal/service/FakePayPalHistory.h"
#include "tools/fake-paypal/service/FakePayPalRunFolder.h"
#include "tools/fake-paypal/service/FakePayPalService.h"

#include <QtCore/QTemporaryDir>

#include <chrono>

namespace testsupport {

using fakepaypal::FakeFault;
using fakepaypal::FakeHistoryOptions;
using fakepaypal::FakePayPalAccount;
using fakepaypal::FakePayPalService;
using fakepaypal::FakeTransaction;

class FakePayPalFixture {
public:
    // Without a fixed newest time the history ends at the current hour.
    explicit FakePayPalFixture(FakeHistoryOptions history = {});
    ~FakePayPalFixture();
    FakePayPalFixture(const FakePayPalFixture&) = delete;
    FakePayPalFixture& operator=(const FakePayPalFixture&) = delete;

    // Starts the service, writes the run folder and points this process's program at it.
    bool start();
    QString error() const { return m_error; }

    FakePayPalService& service() { return m_service; }
    QString apiURL() const { return m_service.apiURL(); }
    int accountCount() const { return int(m_generated.size()); }
    // The account as generated (its credentials, palID and balances).
    const FakePayPalAccount& account(int index) const { return m_generated.at(index); }
    // Its PayPal e-mail address, which the account window asks for besides the credentials.
    QString accountEmail(int index) const { return fakepaypal::fakeHistoryAccountEmail(account(index)); }
    // The account's transactions as the service holds them now (refunds and mass payments included).
    QList<FakeTransaction> transactions(int index) const;
    // About `count` transactions newer than any so far (up to `newest`, default now); they are returned.
    // A refund among them changes its earlier payment's status on the service, as PayPal does.
    QList<FakeTransaction> addNewTransactions(int index, int count, qint64 newestMicroseconds = 0);
    // About `count` transactions dated in the one second starting at `secondMicroseconds`, as a mass
    // payment makes them; with a searchClass, that TransactionClass alone finds them. Returned.
    QList<FakeTransaction> addTransactionsInOneSecond(int index, int count, qint64 secondMicroseconds,
                                                      const QString& searchClass = QString());

    void failWith(FakeFault kind, const QString& operation = QString(), int delayMs = 0);
    void recover();
    // The service gone: connections to its port are refused, stalled calls are let go.
    void goDown();
    // Back on the same port (the program's endpoints name it); false when the port was taken.
    bool comeBack();
    void setLatency(std::chrono::milliseconds latency) { m_service.setLatency(latency); }

    const fakepaypal::FakePayPalRunFolder& runFolder() const { return m_runFolder; }
    // The environment for a program process (the endpoint key and the CA file added).
    QProcessEnvironment processEnvironment() const { return m_runFolder.environment(); }
    // Places the program beside the run folder's resources; the path to start, empty on failure.
    QString prepareProgram(const QString& executable);

private:
    void restoreVariable(const char* name, const QByteArray& value, bool wasSet);

    FakeHistoryOptions m_history;
    QList<FakePayPalAccount> m_generated;
    FakePayPalService m_service{FakePayPalService::Transport::Https};
    QTemporaryDir m_folder;
    fakepaypal::FakePayPalRunFolder m_runFolder;
    QString m_error;
    bool m_installed = false;
    int m_additions = 0;
    int m_port = -1; // while gone
    QByteArray m_previousKey, m_previousCA;
    bool m_hadKey = false, m_hadCA = false;
};

} // namespace testsupport
