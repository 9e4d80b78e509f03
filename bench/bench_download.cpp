// A search and detail download of 10,000 transactions from the fake PayPal service with 10 ms of
// latency per call. Reports the wall time as a ratio to the ideal for that latency (search pages one
// after another, details six at a time) and the CPU time per transaction, next to a baseline run in
// the same process: the same calls posted through the connector without parsing or notifications.
#include "platform/MainThread.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "sync/QVPayPalGetTransactionDetailOperation.h"
#include "sync/QVPayPalTransactionSearchOperation.h"
#include "tests/support/soap/FakePayPalService.h"

#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QTemporaryDir>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <thread>

namespace {

// Measures the same download twice against one fake service in this process: first through the
// search and detail operations, then as bare connector calls. The search yields the transaction
// IDs that the detail operation fetches, each running on a worker thread while the main thread
// delivers notifications. Both benchmarks leave their figures in a shared map, from which main()
// prints the ratios. The operations benchmark is registered first because the baseline repeats the
// number of search calls it made.
constexpr int kTransactions = 10000;
constexpr int kPageSize = 100;
constexpr int kLatencyMs = 10;
// Taken from the operation itself, so the ideal time and the baseline's thread count follow if its
// concurrency changes.
constexpr int kDetailWidth = QVPayPalGetTransactionDetailOperation::kConcurrentRequests;
const QString kUser = QStringLiteral("bench_api1.example.com");
const QString kPassword = QStringLiteral("BENCHPASSWORD0001");

// Adds up the CPU time of all threads of the process, the fake service's included. The baseline
// carries that share too, which is why the two are compared.
double processCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// The service, filled once: one transaction a minute, so a page spans far more than 300 s.
testsupport::FakePayPalService& service()
{
    // Created on first use and never deleted, so it serves both benchmarks and no destructor runs
    // at exit.
    static testsupport::FakePayPalService* paypal = [] {
        auto* s = new testsupport::FakePayPalService();
        testsupport::FakePayPalAccount account;
        account.username = kUser;
        account.password = kPassword;
        account.palID = QStringLiteral("BENCHPAL");
        account.pageSize = kPageSize;
        s->addAccount(account);
        const qint64 newest = testsupport::microsecondsOf(2024, 6, 1);
        // IDs run from BT00000000 (newest) to BT00009999, in steps of 60,000,000 microseconds. The
        // oldest is 9,999 minutes, just under seven days, before the newest. The baseline rebuilds
        // these IDs from the same pattern, so the two must change together.
        for (int i = 0; i < kTransactions; ++i) {
            s->addTransaction(kUser, testsupport::FakeTransaction::example(QStringLiteral("BT%1").arg(i, 8, 10, QLatin1Char('0')),
                                                                           newest - qint64(i) * 60'000'000));
        }
        s->setLatency(std::chrono::milliseconds(kLatencyMs));
        if (!s->start())
            std::fprintf(stderr, "the fake service did not start\n");
        return s;
    }();
    return *paypal;
}

// Makes a new connector on each call, so the search, the detail download and the baseline do not
// share one.
std::shared_ptr<BWPayPalConnector> connector()
{
    auto c = std::make_shared<BWPayPalConnector>(service().apiURL(), 56);
    c->setUsername(kUser);
    c->setPassword(kPassword);
    return c;
}

// The range must enclose every generated transaction: the newest lies on 1 June 2024, a day before
// the end.
const BWDate kStart{testsupport::microsecondsOf(2000, 1, 1)};
const BWDate kEnd{testsupport::microsecondsOf(2024, 6, 2)};

// Runs an operation on a thread of its own while the main thread delivers its notifications.
void runOnWorker(const std::shared_ptr<platform::Operation>& op)
{
    std::thread worker([op] {
        op->start();
        platform::runOnMainThread([] {}, false); // wakes the loop below once the operation has finished
    });
    // Waiting blocks until an event arrives, so the empty call posted after start() is what
    // guarantees a last wake-up and another look at isFinished().
    while (!op->isFinished())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    worker.join();
    // The operation can count as finished while its last notifications are still queued. This pass
    // delivers them before the caller checks its count.
    QCoreApplication::processEvents();
}

// Times are in seconds, and cpu covers the whole process.
struct Figures {
    double wall = 0, cpu = 0;
    int searchCalls = 0, detailCalls = 0;
};
// Keyed "operations" and "connector". An entry is missing when a filter left its benchmark out, so
// readers must check for it.
std::map<std::string, Figures> g_figures;

void report(benchmark::State& state, const char* name, const Figures& f)
{
    // The integer division rounds the detail rounds up: at six at a time, 10,000 calls take 1,667
    // rounds. With 101 search calls that makes 1,768 waits of 10 ms, or 17.68 s.
    const double ideal = (f.searchCalls + (f.detailCalls + kDetailWidth - 1) / kDetailWidth) * kLatencyMs / 1000.0;
    state.counters["wall_s"] = f.wall;
    state.counters["ideal_s"] = ideal;
    state.counters["wall_to_ideal"] = f.wall / ideal;
    // Seconds to microseconds per transaction: 2 s of CPU would give 200.
    state.counters["cpu_us_per_tx"] = f.cpu / kTransactions * 1e6;
    state.counters["search_calls"] = f.searchCalls;
    state.counters["detail_calls"] = f.detailCalls;
    g_figures[name] = f;
}

void BM_DownloadWithOperations(benchmark::State& state)
{
    Figures f;
    for (auto _ : state) {
        // Restricts the call counts to this iteration. It also makes the first use of the service
        // fill and start it before the clocks are read.
        service().clearCalls();
        // Counts what the main thread receives, as the handlers of the program would.
        std::atomic<int> records{0};
        auto observation = platform::NotificationCenter::defaultCenter().observe(
            kQVPayPalGetTransactionReceivedNotification, nullptr, [&](const platform::Notification&) { ++records; });
        const auto wallStart = std::chrono::steady_clock::now();
        const double cpuStart = processCpuSeconds();

        auto search = std::make_shared<QVPayPalTransactionSearchOperation>(
            std::make_shared<QVPayPalConnectorConnection>(connector()), QStringLiteral("bench"));
        search->setStartDate(kStart);
        search->setEndDate(kEnd);
        runOnWorker(search);
        auto detail = std::make_shared<QVPayPalGetTransactionDetailOperation>(
            std::make_shared<QVPayPalConnectorConnection>(connector()), QStringLiteral("bench"));
        // Needs the finished search. Without a result the list is empty, no details arrive, and
        // the count check below reports the failure.
        detail->setTransactionIDs(search->transactionIDs().value_or(QStringList()));
        runOnWorker(detail);

        // Both clocks are read before the calls are counted, so that bookkeeping stays out of the
        // figures.
        f.cpu = processCpuSeconds() - cpuStart;
        f.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        f.searchCalls = service().callCount(QStringLiteral("TransactionSearch"));
        f.detailCalls = service().callCount(QStringLiteral("GetTransactionDetails"));
        // Demands the exact number, so a record delivered twice fails the run just as a missing
        // one does.
        if (records.load() != kTransactions || !search->completedSuccessfully())
            state.SkipWithError("the download did not find every transaction");
    }
    report(state, "operations", f);
}
// One iteration is a complete download. Real time is reported because the work happens on other
// threads and much of it is waiting for the service.
BENCHMARK(BM_DownloadWithOperations)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The same calls through the connector alone: the search pages the operations needed, one after
// another, then one detail call per transaction on six threads.
void BM_SameCallsThroughTheConnector(benchmark::State& state)
{
    const auto byOperations = g_figures.find("operations");
    // If the operations benchmark was filtered out, the count falls back to 10,000 / 100 + 1 = 101
    // calls.
    const int searchCalls = byOperations != g_figures.end() ? byOperations->second.searchCalls : kTransactions / kPageSize + 1;
    Figures f;
    for (auto _ : state) {
        service().clearCalls();
        const auto wallStart = std::chrono::steady_clock::now();
        const double cpuStart = processCpuSeconds();
        // A single connector is shared by all the detail threads, so sendRequest is called on it
        // concurrently.
        auto c = connector();
        PayPalTransactionSearchRequestType searchRequest;
        searchRequest.setStartDate(kStart);
        searchRequest.setEndDate(kEnd);
        searchRequest.setTransactionClass(QStringLiteral("All"));
        // Sends the identical request each time instead of moving through the range: only the
        // number and cost of the calls matter here.
        for (int i = 0; i < searchCalls; ++i)
            benchmark::DoNotOptimize(c->sendRequest(searchRequest));
        std::atomic<int> next{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < kDetailWidth; ++t) {
            threads.emplace_back([&] {
                // The atomic counter hands each index to exactly one thread. Once 9,999 is taken,
                // each thread draws one number past the end and stops.
                for (int i = next++; i < kTransactions; i = next++) {
                    PayPalGetTransactionDetailsRequestType request;
                    request.setTransactionID(QStringLiteral("BT%1").arg(i, 8, 10, QLatin1Char('0')));
                    benchmark::DoNotOptimize(c->sendRequest(request));
                }
            });
        }
        // The threads use next and c by reference, so they must end before those go out of scope,
        // and before the clocks are read.
        for (auto& thread : threads)
            thread.join();
        f.cpu = processCpuSeconds() - cpuStart;
        f.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        f.searchCalls = service().callCount(QStringLiteral("TransactionSearch"));
        f.detailCalls = service().callCount(QStringLiteral("GetTransactionDetails"));
    }
    report(state, "connector", f);
}
BENCHMARK(BM_SameCallsThroughTheConnector)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // Must exist before the benchmarks run, since runOnWorker() processes its events.
    QCoreApplication app(argc, argv);
    QTemporaryDir defaultsDir;
    // Keeps settings in a temporary directory that is removed when main() returns, away from the
    // user's own.
    platform::UserDefaults::useFileForTests(defaultsDir.filePath(QStringLiteral("bench.conf")));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    const auto ops = g_figures.find("operations");
    const auto raw = g_figures.find("connector");
    if (ops != g_figures.end()) {
        const Figures& f = ops->second;
        const double ideal = (f.searchCalls + (f.detailCalls + kDetailWidth - 1) / kDetailWidth) * kLatencyMs / 1000.0;
        // Assumes 100 full pages plus one more search call, whatever the search really made. If it
        // made 201 calls, the ideal above would grow to 18.68 s while this one stays at 17.68 s,
        // so extra pages show up in the second ratio.
        const double minimalIdeal =
            ((kTransactions + kPageSize - 1) / kPageSize + 1 + (kTransactions + kDetailWidth - 1) / kDetailWidth) * kLatencyMs / 1000.0;
        std::printf("\n%d transactions, %d ms per call, %d search pages, %d detail calls\n", kTransactions, kLatencyMs,
                    f.searchCalls, f.detailCalls);
        std::printf("wall %.2f s; ideal %.2f s (pages made) -> ratio %.3f; ideal %.2f s (fewest pages) -> ratio %.3f\n",
                    f.wall, ideal, f.wall / ideal, minimalIdeal, f.wall / minimalIdeal);
        std::printf("CPU %.1f us per transaction (the process, fake service included)\n", f.cpu / kTransactions * 1e6);
        if (raw != g_figures.end()) {
            const Figures& r = raw->second;
            std::printf("baseline, same calls through the connector: wall %.2f s, CPU %.1f us per transaction\n", r.wall,
                        r.cpu / kTransactions * 1e6);
            // Subtracting the baseline's CPU leaves what the operations add to the bare calls,
            // such as parsing and notifications. Both runs must therefore make the same calls.
            std::printf("ratio operations / baseline: wall %.3f, CPU %.3f; operations' own CPU %.1f us per transaction\n",
                        f.wall / r.wall, f.cpu / r.cpu, (f.cpu - r.cpu) / kTransactions * 1e6);
        }
    }
    benchmark::Shutdown();
    return 0;
}
