// PayPal connector throughput over loopback against the fake PayPal service: sequential calls and
// calls from 6 threads, each against a baseline of the same POST made with a bare HTTP client
// (cpp-httplib, also a new connection per call), so the difference is the connector's own cost
// (envelope writing, header set-up, libcurl and the blocking wait). Also the overshoot of the
// client's absolute time-out.
#include "soap/BWPayPalConnector.h"
#include "soap/BWPayPalEnvelope.h"
#include "soap/BWURLSession.h"
#include "soap/paypal_types/PayPalOperationTypes.h"
#include "tests/support/soap/FakePayPalService.h"

#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>

#include <chrono>

using namespace testsupport;

namespace {

// The fake account, the connector and the bare client all use these three values; they must agree
// or the calls are refused.
const QString kUser = QStringLiteral("bench_api1.example.com");
const QString kPassword = QStringLiteral("bench-password");
const QString kSignature = QStringLiteral("bench-signature");

// Created and started on the first call, then shared by all benchmarks. The static's initialiser
// runs once even when six threads arrive together, and the object is never deleted, so it stays up
// until the process ends.
FakePayPalService& service()
{
    static FakePayPalService* paypal = [] {
        auto* p = new FakePayPalService;
        FakePayPalAccount account;
        account.username = kUser;
        account.password = kPassword;
        account.signature = kSignature;
        account.palID = QStringLiteral("PAL-BENCH");
        account.balances = {{QStringLiteral("EUR"), QStringLiteral("100.00")}, {QStringLiteral("USD"), QStringLiteral("5.00")}};
        p->addAccount(account);
        p->start();
        return p;
    }();
    return *paypal;
}

// One connector serves every thread, so the 6-thread run also measures what concurrent calls cost
// each other inside it. Building it calls service() first, because the URL exists only once the
// service is set up.
BWPayPalConnector& connector()
{
    static BWPayPalConnector* c = [] {
        auto* connector = new BWPayPalConnector(service().apiURL(), 216);
        connector->setUsername(kUser);
        connector->setPassword(kPassword);
        connector->setSignature(kSignature);
        return connector;
    }();
    return *c;
}

std::shared_ptr<PayPalGetBalanceRequestType> balanceRequest()
{
    auto request = PayPalGetBalanceRequestType::create();
    request->setReturnAllCurrencies(QStringLiteral("1"));
    return request;
}

// The same bytes the connector sends, posted by a bare client.
void BM_BaselineBareHttpClient(benchmark::State& state)
{
    // Built once and reused, which keeps envelope writing out of the baseline's loop.
    static const std::string body = [] {
        PayPalUserIdPasswordType credentials;
        credentials.setUsername(kUser);
        credentials.setPassword(kPassword);
        credentials.setSignature(kSignature);
        return bw::paypal::soapRequestWithCredentials(*balanceRequest(), credentials).toStdString();
    }();
    const httplib::Headers headers{{"Username", kUser.toStdString()}, {"Password", kPassword.toStdString()},
                                   {"Signature", kSignature.toStdString()}};
    for (auto _ : state) {
        httplib::Client client("127.0.0.1", service().port());
        auto result = client.Post("/2.0/", headers, body, "text/xml; charset=\"utf-8\"");
        if (!result || result->status != 200)
            state.SkipWithError("baseline call failed");
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Connector(benchmark::State& state)
{
    BWPayPalConnector& c = connector();
    // Each benchmark thread makes its own request object and reuses it for all its iterations.
    const auto request = balanceRequest();
    for (auto _ : state) {
        std::optional<QByteArray> data = c.sendRequest(*request);
        // Receiving a body is not enough: the exact Ack element must be in it, so an answer with
        // "Failure" or "SuccessWithWarning" counts as a failed call.
        if (!data || !data->contains("<Ack xmlns=\"urn:ebay:apis:eBLBaseComponents\">Success</Ack>"))
            state.SkipWithError("connector call failed");
        benchmark::DoNotOptimize(data);
    }
    // Each thread reports its own iterations and the library adds them up, so the rate covers all
    // threads together.
    state.SetItemsProcessed(state.iterations());
}

// How long past a 1 s absolute time-out a run against a trickling answer ends.
void BM_AbsoluteTimeoutOvershoot(benchmark::State& state)
{
    // Holds the worst run, not the mean. Starting from 0 means a run ending before the second is
    // up shows as 0, never as a negative overshoot.
    double overshootMs = 0;
    for (auto _ : state) {
        service().scriptFault({FakeFault::SlowTrickle, QString(), 100});
        URLRequest request;
        request.url = QUrl(service().apiURL());
        request.httpMethod = "POST";
        request.httpBody = "<x/>";
        const auto start = std::chrono::steady_clock::now();
        // The 1.0 is the absolute time-out in seconds and must match the 1000.0 ms subtracted
        // below: a run that takes 1012 ms gives an overshoot of 12.
        BWURLSessionResult result = BWURLSession::sendSynchronousRequest(request, nullptr, 60, 604800, 1.0, true);
        const auto elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start);
        // A run that ends without an error was not cut off, so its duration says nothing about the
        // time-out.
        if (!result.receivedError())
            state.SkipWithError("the run did not time out");
        overshootMs = std::max(overshootMs, elapsed.count() - 1000.0);
    }
    state.counters["max_overshoot_ms"] = overshootMs;
}

} // namespace

BENCHMARK(BM_BaselineBareHttpClient)->Iterations(1000)->UseRealTime();
BENCHMARK(BM_Connector)->Iterations(1000)->UseRealTime();
// Iterations are counted per thread: 6 x 167 = 1002 calls, close to the 1000 of the
// single-threaded runs. Real time is used because a blocked call spends most of its time waiting,
// which processor time would leave out.
BENCHMARK(BM_BaselineBareHttpClient)->Threads(6)->Iterations(167)->UseRealTime();
BENCHMARK(BM_Connector)->Threads(6)->Iterations(167)->UseRealTime();
BENCHMARK(BM_AbsoluteTimeoutOvershoot)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // Exists before any benchmark runs, so the Qt code behind the service and the connector finds
    // an application object.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
