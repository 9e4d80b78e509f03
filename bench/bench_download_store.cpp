// A whole download of 10,000 transactions from the fake PayPal service at 10 ms per call, applied
// by the result handlers into a store file and saved: wall time as a ratio to the ideal for that
// latency (search pages one after another, details six at a time), main-thread CPU per stored
// transaction, the longest time the main thread was busy with one event while results arrived (saves
// of batches included), the save at the end on its own, and the main-thread stall: the longest time
// the main thread did not turn its event loop during and at the end of the download, and the
// connections the calls came over. QUORVEL_BENCH_DOWNLOAD_HTTPS=1 serves the fake over TLS (a CA
// made for the run, trusted as the program trusts an extra CA), so connections pay for handshakes
// as they do against PayPal.
//
// Resident memory (VmRSS and its peak VmHWM of /proc/self/status) before, at the peak of and after
// each download, also for a service that pads every answer with blanks: to 30 MB, more than a call
// reads, and to 15 MB, just under it. A finished download should give back what its calls took.
#include "bench/ProcessMemory.h"
#include "platform/MainThread.h"
#include "platform/UserDefaults.h"
#include "store/delegate/QVAppNotifications.h"
#include "store/entities/QVPayPalAccount.h"
#include "store/entities/QVPayPalTransaction.h"
#include "store/preferences/QVPreferencesManager.h"
#include "store/userdata/QVUserDataBackup.h"
#include "sync/QVDownloadScheduler.h"
#include "sync/QVOperationManager.h"
#include "sync/QVOperationResultHandlers.h"
#include "sync/QVPayPalGetTransactionDetailOperation.h"
#include "sync/QVPayPalTransactionFactory.h"
#include "sync/QVProgressManager.h"
#include "tests/support/soap/FakePayPalService.h"
#include "tests/support/sync/NotificationRecorder.h"
#include "tests/support/sync/QuorvelTestStore.h"
#include "tests/support/sync/RecordingAppDelegate.h"

#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <optional>

namespace {

constexpr int kMainTransactions = 10000; // the download of the main figures
constexpr int kLatencyMs = 10;
constexpr int kDetailWidth = QVPayPalGetTransactionDetailOperation::kConcurrentRequests;
const QString kUser = QStringLiteral("bench_api1.example.com");
const QString kPassword = QStringLiteral("BENCHPASSWORD0001");

double threadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Times every event the main thread handles: wall time, and the thread's CPU time (on a loaded
// machine the wall time also counts the time the thread waited for a core).
class TimedApplication : public QCoreApplication {
public:
    using QCoreApplication::QCoreApplication;
    bool notify(QObject* receiver, QEvent* event) override
    {
        // Only the outermost event: an event loop run inside one turns the loop.
        if (!measuring || depth > 0) {
            ++depth;
            const bool result = QCoreApplication::notify(receiver, event);
            --depth;
            return result;
        }
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = threadCpuSeconds();
        finalSaveInEvent = false;
        ++depth;
        const bool result = QCoreApplication::notify(receiver, event);
        --depth;
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (!measuring)
            return result;
        stallMs = std::max(stallMs, ms);
        if (finalSaveInEvent)
            return result;
        longestMs = std::max(longestMs, ms);
        longestCpuMs = std::max(longestCpuMs, (threadCpuSeconds() - cpuStart) * 1000);
        if (ms > 16)
            ++over16ms;
        return result;
    }
    bool measuring = false;
    int depth = 0;
    bool finalSaveInEvent = false;
    double longestMs = 0;
    double longestCpuMs = 0;
    double stallMs = 0;
    int over16ms = 0;
};

TimedApplication* g_app = nullptr;

struct Figures {
    double wall = 0, mainCpu = 0, saveSeconds = 0, saveCpuSeconds = 0, longestMs = 0, longestCpuMs = 0, stallMs = 0;
    double batchSaveSeconds = 0, longestBatchSaveMs = 0, detailsStart = 0;
    int searchCalls = 0, detailCalls = 0, stored = 0, over16ms = 0, batchSaves = 0, connections = 0;
    bool https = false;
    bool atEnd = false;
};
Figures g_figures;

struct MemoryFigures {
    QString label;
    int transactions = 0, stored = 0;
    double beforeMB = 0, peakMB = 0, afterMB = 0;
    bool peakReset = false;
};
std::vector<MemoryFigures> g_memory;

// range(0): transactions of the dataset; range(1): every answer padded with blanks to so many MB
// (0: not padded). Only the unpadded download of 10,000 fills the main figures.
void BM_DownloadIntoTheStore(benchmark::State& state)
{
    const bool https = qEnvironmentVariableIntValue("QUORVEL_BENCH_DOWNLOAD_HTTPS") != 0;
    const int kTransactions = int(state.range(0));
    const qint64 padMB = state.range(1);
    const bool padded = padMB > 0;
    for (auto _ : state) {
        testsupport::FakePayPalService paypal(https ? testsupport::FakePayPalService::Transport::Https
                                                    : testsupport::FakePayPalService::Transport::Http);
        testsupport::FakePayPalAccount account;
        account.username = kUser;
        account.password = kPassword;
        account.palID = QStringLiteral("BENCHPAL");
        account.pageSize = 100;
        paypal.addAccount(account);
        const qint64 newest = testsupport::microsecondsOf(2024, 6, 1);
        for (int i = 0; i < kTransactions; ++i) {
            auto t = testsupport::FakeTransaction::example(QStringLiteral("BT%1").arg(i, 8, 10, QLatin1Char('0')),
                                                           newest - qint64(i) * 60'000'000);
            t.receiverID = account.palID;
            paypal.addTransaction(kUser, t);
        }
        paypal.setLatency(std::chrono::milliseconds(kLatencyMs));
        if (padded) {
            // Streamed without a length, so only what arrives tells the client how much there is.
            paypal.setStandingFault(testsupport::FakeScriptedFault{testsupport::FakeFault::Oversized, QString(), 0,
                                                                   padMB * 1024 * 1024, true});
        }
        if (!paypal.start()) {
            state.SkipWithError("the fake service did not start");
            return;
        }

        quorvel::test::QuorvelTestStore db;
        quorvel::test::RecordingAppDelegate delegate;
        QTemporaryDir settingsDir;
        if (https) {
            QFile ca(settingsDir.filePath(QStringLiteral("bench-ca.pem")));
            if (!ca.open(QIODevice::WriteOnly) || ca.write(paypal.trustedCertificatePem()) < 0) {
                state.SkipWithError("the test CA could not be written");
                return;
            }
            qputenv(kQVPayPalCAFileVariable, QFile::encodeName(ca.fileName()));
        }
        platform::UserDefaults defaults(settingsDir.filePath(QStringLiteral("settings.plist")));
        QVPreferencesManager preferences(&defaults);
        QVUserDataBackup backup([&] { return settingsDir.filePath(QStringLiteral("QuorvelUserData.data")); });
        QVPayPalTransactionFactory factory;
        factory.setUserDataBackup(&backup);
        QVDownloadEnvironment env;
        env.context = [&] { return db.context.get(); };
        env.delegate = &delegate;
        env.preferences = &preferences;
        env.factory = &factory;
        env.credentials = [](const QString& id) -> std::optional<QVariantMap> {
            return QVariantMap{{QStringLiteral("uniqueid"), id}, {QStringLiteral("username"), kUser},
                               {QStringLiteral("password"), kPassword}};
        };
        env.apiURL = [&](bool) { return paypal.apiURL(); };
        Figures run; // the main figures when this is their download
        Figures* figures = &run;
        figures->atEnd = false;
        figures->batchSaves = 0;
        figures->batchSaveSeconds = figures->longestBatchSaveMs = 0;
        // Seen before the handlers' own observer runs the save at the end.
        quorvel::test::NotificationRecorder endSeen({kQVDatabaseDidChangeNotification});
        endSeen.setHandler([figures](const platform::Notification&) { figures->atEnd = true; });
        env.save = [&db, figures] {
            const auto start = std::chrono::steady_clock::now();
            const double cpuStart = threadCpuSeconds();
            const bool ok = db.context->save().ok();
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (figures->atEnd) {
                // The save at the end is timed on its own.
                g_app->finalSaveInEvent = true;
                figures->saveSeconds = seconds;
                figures->saveCpuSeconds = threadCpuSeconds() - cpuStart;
            } else {
                ++figures->batchSaves;
                figures->batchSaveSeconds += seconds;
                figures->longestBatchSaveMs = std::max(figures->longestBatchSaveMs, seconds * 1000);
            }
            return ok;
        };
        QVDownloadScheduler scheduler(env);
        QVOperationResultHandlers handlers(scheduler);
        handlers.registerForOperationNotifications();
        delegate.setProgressManager(std::make_shared<QVProgressManager>(
            &delegate, QVOperationManager::sharedQVOperationManager().monitor()));
        auto made = QVPayPalAccount::accountWithUniqueID(QStringLiteral("BENCH"), *db.context);
        (void)db.context->save();
        quorvel::test::NotificationRecorder ended({kQVDatabaseDidChangeNotification});
        // When the first detail record is applied: the search phase and its hand-over are behind.
        std::optional<std::chrono::steady_clock::time_point> firstDetail;
        quorvel::test::NotificationRecorder details({kQVPayPalGetTransactionReceivedNotification});
        details.setHandler([&firstDetail](const platform::Notification&) {
            if (!firstDetail)
                firstDetail = std::chrono::steady_clock::now();
        });

        MemoryFigures memory;
        memory.label = padded ? QStringLiteral("answers padded to %1 MB").arg(padMB) : QStringLiteral("plain answers");
        memory.transactions = kTransactions;
        memory.beforeMB = double(benchsupport::statusKilobytes("VmRSS")) / 1024;
        memory.peakReset = benchsupport::resetResidentPeak();

        g_app->longestMs = 0;
        g_app->longestCpuMs = 0;
        g_app->stallMs = 0;
        g_app->over16ms = 0;
        g_app->measuring = true;
        const auto wallStart = std::chrono::steady_clock::now();
        const double cpuStart = threadCpuSeconds();
        scheduler.updateTransactionsForAccount(made.value(), store::Timestamp{testsupport::microsecondsOf(2000, 1, 1)},
                                               store::Timestamp{testsupport::microsecondsOf(2024, 6, 2)});
        quorvel::test::spinUntil([&] { return ended.count(kQVDatabaseDidChangeNotification) > 0; }, 600000);
        // The end of a download is seen one second after the last operation: not part of the work.
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count() - 1.0;
        run.mainCpu = threadCpuSeconds() - cpuStart;
        g_app->measuring = false;
        memory.peakMB = double(benchsupport::statusKilobytes("VmHWM")) / 1024;
        // What stays once the program has been idle a moment after the download.
        quorvel::test::spinUntil([] { return false; }, 1500);
        memory.afterMB = double(benchsupport::statusKilobytes("VmRSS")) / 1024;
        run.detailsStart = firstDetail ? std::chrono::duration<double>(*firstDetail - wallStart).count() : 0;
        run.wall = wall;
        run.longestMs = g_app->longestMs;
        run.longestCpuMs = g_app->longestCpuMs;
        run.stallMs = g_app->stallMs;
        run.over16ms = g_app->over16ms;
        run.searchCalls = paypal.callCount(QStringLiteral("TransactionSearch"));
        run.detailCalls = paypal.callCount(QStringLiteral("GetTransactionDetails"));
        run.connections = paypal.connectionCount();
        run.https = https;
        qunsetenv(kQVPayPalCAFileVariable);
        auto count = db.context->count(store::FetchRequest(QStringLiteral("QVPayPalTransaction")));
        memory.stored = count ? int(count.value()) : -1;
        run.stored = memory.stored;
        state.counters["rss_before_mb"] = memory.beforeMB;
        state.counters["rss_peak_mb"] = memory.peakMB;
        state.counters["rss_after_mb"] = memory.afterMB;
        state.counters["peak_to_before"] = memory.peakMB / memory.beforeMB;
        state.counters["after_to_before"] = memory.afterMB / memory.beforeMB;
        g_memory.push_back(memory);
        // Answers longer than a call reads store nothing; the others store everything.
        if (memory.stored != (padMB > 16 ? 0 : kTransactions))
            state.SkipWithError("not what the answers allow was stored");
        if (padded || kTransactions != kMainTransactions)
            continue;
        g_figures = run;
        const double ideal = (g_figures.searchCalls + (g_figures.detailCalls + kDetailWidth - 1) / kDetailWidth) * kLatencyMs / 1000.0;
        state.counters["wall_s"] = wall;
        state.counters["ideal_s"] = ideal;
        state.counters["wall_to_ideal"] = wall / ideal;
        state.counters["main_cpu_us_per_tx"] = g_figures.mainCpu / kTransactions * 1e6;
        state.counters["longest_main_event_ms"] = g_figures.longestMs;
        state.counters["longest_main_event_cpu_ms"] = g_figures.longestCpuMs;
        state.counters["save_s"] = g_figures.saveSeconds;
        state.counters["save_cpu_s"] = g_figures.saveCpuSeconds;
        state.counters["main_stall_ms"] = g_figures.stallMs;
        state.counters["batch_saves"] = g_figures.batchSaves;
        state.counters["longest_batch_save_ms"] = g_figures.longestBatchSaveMs;
        // Against the search's ideal (its pages one after another): how late the detail phase began.
        state.counters["details_start_s"] = g_figures.detailsStart;
        state.counters["search_ideal_s"] = g_figures.searchCalls * kLatencyMs / 1000.0;
        state.counters["connections"] = g_figures.connections;
    }
}
BENCHMARK(BM_DownloadIntoTheStore)
    ->Args({10000, 0})
    ->Args({100, 30})
    ->Args({60, 15})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    TimedApplication app(argc, argv);
    g_app = &app;
    QTemporaryDir defaultsDir;
    platform::UserDefaults::useFileForTests(defaultsDir.filePath(QStringLiteral("bench.conf")));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    const Figures& f = g_figures;
    const double ideal = (f.searchCalls + (f.detailCalls + kDetailWidth - 1) / kDetailWidth) * kLatencyMs / 1000.0;
    std::printf("\n%d transactions stored of %d, %d ms per call, %d search pages, %d detail calls over %d %s "
                "connections\n",
                f.stored, kMainTransactions, kLatencyMs, f.searchCalls, f.detailCalls, f.connections,
                f.https ? "https" : "http");
    std::printf("wall %.2f s (final save %.2f s included, %.2f s of CPU); ideal %.2f s -> ratio %.3f\n", f.wall, f.saveSeconds,
                f.saveCpuSeconds, ideal, f.wall / ideal);
    std::printf("main thread: CPU %.1f us per stored transaction; longest single event %.1f ms (%.1f ms of CPU); %d events "
                "over 16 ms\n",
                f.mainCpu / kMainTransactions * 1e6, f.longestMs, f.longestCpuMs, f.over16ms);
    std::printf("saves while results arrived: %d, %.2f s in all, longest %.1f ms; main-thread stall (longest time without "
                "a turn of the event loop, the save at the end included) %.1f ms\n",
                f.batchSaves, f.batchSaveSeconds, f.longestBatchSaveMs, f.stallMs);
    for (const MemoryFigures& m : g_memory) {
        std::printf("resident memory, %d transactions, %s (%d stored): before %.0f MB, peak %.0f MB%s (%.2f x), "
                    "after %.0f MB (%.2f x)\n",
                    m.transactions, qPrintable(m.label), m.stored, m.beforeMB, m.peakMB,
                    m.peakReset ? "" : " since the start", m.peakMB / m.beforeMB, m.afterMB, m.afterMB / m.beforeMB);
    }
    benchmark::Shutdown();
    return 0;
}
