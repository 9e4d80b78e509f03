// The main window over generated stores of 100,000 (with QUORVEL_BENCH_LARGE=1 also 300,000, with
// QUORVEL_BENCH_HUGE=1 also 1,000,000) transactions, each figure measured in a fresh process (this
// executable started again with --child), since the first fetch of a process is what a user waits for:
//   Launch              process start to the first rows painted (target <= 1 s; 2 s at 1,000,000;
//                       "all_rows_ms": to the whole list, whose rest follows the first screen's paint),
//                       the first launch over the store and a second one; counters "rss_MB": resident
//                       memory after the first launch (target <= 300 MB; 500 MB at 1,000,000),
//                       "peak_MB": the most it was resident during it (700 MB at 1,000,000); the
//                       same of the second launch as "second_rows_ms", "second_rss_MB", "second_peak_MB"
//   Keystroke           a letter typed into the search field to the list painted again, after the
//                       debounce (counters "median_ms" <= 50, "worst_ms" <= 100; 150 at 1,000,000);
//                       "peak_MB": the process's most resident memory, search texts included;
//                       QUORVEL_BENCH_SELECTED=1 selects the first row before typing
//   SelectAccount       selecting an account of half the transactions to the list painted (<= 200 ms;
//                       500 ms at 1,000,000); "peak_MB" as above
//   BaselineProcess     the same process start that opens the store file and reads every ID with raw
//                       SQLite in date order; every figure also has "ratio" against it.
// "--child launch <folder>" runs one launch over a store that "--child generate <folder> <count>"
// wrote (for perf).
#include "app/QVAppDelegate.h"
#include "app/mainwindow/MainWindowController.h"
#include "app/mainwindow/QVMainWindow.h"
#include "app/sourcelist/QVOutlineView.h"
#include "app/sourcelist/SourceListModel.h"
#include "app/transactions/QVFilterBar.h"
#include "app/transactions/TransactionListModel.h"
#include "platform/Bundle.h"
#include "platform/UserDefaults.h"
#include "store/entities/QVPayPalAccount.h"
#include "tests/support/store/GeneratedStore.h"

#include <benchmark/benchmark.h>

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTableView>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

namespace {

QElapsedTimer processClock;

// A line of /proc/self/status in megabytes: "VmRSS:" now, "VmHWM:" the most so far.
double statusMegabytes(const std::string& key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::stod(line.substr(key.size())) / 1024.0;
    return 0;
}

// Waits until the table's viewport has painted since the call.
class PaintWatcher : public QObject {
public:
    explicit PaintWatcher(QWidget* viewport) : m_viewport(viewport) { viewport->installEventFilter(this); }
    void reset() { m_painted = false; }
    void waitForPaint()
    {
        m_viewport->update();
        while (!m_painted)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_viewport && event->type() == QEvent::Paint && !m_painted) {
            m_painted = true;
            m_paintedAtMs = processClock.nsecsElapsed() / 1e6;
        }
        return false;
    }
    // Process time of the last paint waited for.
    double paintedAtMs() const { return m_paintedAtMs; }

private:
    QWidget* m_viewport;
    bool m_painted = false;
    double m_paintedAtMs = 0;
};

void useStoreFolder(const QString& folder)
{
    platform::Bundle::setApplicationSupportFolderForTests(folder);
    platform::UserDefaults::useFileForTests(folder + QStringLiteral("/settings.ini"));
    platform::UserDefaults::standardUserDefaults().setInteger(QStringLiteral("acceptedUserAgreementVersion"), 100);
    // Only versions up to 56 clean lost amounts with sqlite3 at launch; this executable has no bundle
    // version, so it is told what the installed program's version tells it.
    platform::UserDefaults::standardUserDefaults().setBool(QStringLiteral("deletedLostCurrencyAmounts"), true);
    QVPayPalAccount::setCredentialsLookup([](const QString& id) -> std::optional<QVariantMap> {
        return QVariantMap{{QStringLiteral("uniqueid"), id}};
    });
}

int runChild(int argc, char** argv)
{
    const std::string what = argv[2];
    const QString folder = QString::fromLocal8Bit(argv[3]);
    if (what == "generate") {
        // For profiling one step by hand: --child generate <folder> <transactions>; copy the folder
        // before each run, since a first launch changes it.
        qv::testing::GeneratedStoreOptions options;
        options.transactions = argc > 4 ? std::atoi(argv[4]) : 100000;
        options.noteEvery = 50;
        QDir().mkpath(folder);
        const QString error = qv::testing::writeGeneratedStore(folder + QStringLiteral("/Quorvel.data"), options);
        std::printf("%s\n", error.isEmpty() ? "generated" : error.toUtf8().constData());
        return error.isEmpty() ? 0 : 1;
    }
    if (what == "baseline") {
        sqlite3* db = nullptr;
        sqlite3_open_v2((folder + QStringLiteral("/Quorvel.data")).toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT id FROM \"QVPayPalTransaction\" ORDER BY \"paymentDate\" DESC", -1, &st, nullptr);
        long long sum = 0;
        while (sqlite3_step(st) == SQLITE_ROW)
            sum += sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        sqlite3_close(db);
        std::printf("result %.3f %lld\n", processClock.nsecsElapsed() / 1e6, sum % 7);
        return 0;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    useStoreFolder(folder);
    QVAppDelegate::initializeClass();
    QVAppDelegate delegate;
    QVAppDelegateServices::setCurrent(&delegate);
    delegate.applicationDidFinishLaunching();
    auto& controller = *delegate.mainWindowController();
    QTableView* table = controller.window()->transactionsTableView();
    PaintWatcher watcher(table->viewport());
    controller.window()->show();
    watcher.waitForPaint();
    const double launched = watcher.paintedAtMs();
    // The rest of a long list is added once its first screen is painted.
    while (!controller.listComplete())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double listed = processClock.nsecsElapsed() / 1e6;
    if (what == "launch") {
        std::printf("result %.3f rows %d rss %.1f peak %.1f all_rows %.3f\n", launched,
                    controller.transactionModel().rowCount(), statusMegabytes("VmRSS:"), statusMegabytes("VmHWM:"), listed);
    } else if (what == "keystroke") {
        QLineEdit* field = controller.window()->filterBar()->searchField();
        // The search texts are prepared in the background after launch, while the user looks.
        QElapsedTimer ready;
        ready.start();
        while (!controller.searchIndexReady() && ready.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const double indexMs = processClock.nsecsElapsed() / 1e6 - launched;
        if (qEnvironmentVariable("QUORVEL_BENCH_VERBOSE") == QLatin1String("1"))
            std::fprintf(stderr, "search texts ready after %.0f ms\n", indexMs);
        if (controller.context()->hasChanges())
            std::fprintf(stderr, "the context has unsaved changes: searches go to the store\n");
        // As a user who had a transaction selected: the selection is sought again after each keystroke.
        if (qEnvironmentVariable("QUORVEL_BENCH_SELECTED") == QLatin1String("1"))
            table->selectRow(0);
        std::vector<double> times;
        const QString typed = QStringLiteral("kowalski");
        QString text;
        for (int round = 0; round < 3; ++round) {
            for (QChar c : typed) {
                text += c;
                QElapsedTimer t;
                t.start();
                watcher.reset();
                field->setText(text);
                controller.window()->filterBar()->flushSearch();
                const double filtered = t.nsecsElapsed() / 1e6;
                watcher.waitForPaint();
                times.push_back(t.nsecsElapsed() / 1e6);
                if (qEnvironmentVariable("QUORVEL_BENCH_VERBOSE") == QLatin1String("1"))
                    std::fprintf(stderr, "%s: filtered %.1f ms, painted %.1f ms, %d rows\n", qPrintable(text), filtered,
                                 times.back(), controller.transactionModel().rowCount());
            }
            text.clear();
            field->setText(text);
            controller.window()->filterBar()->flushSearch();
        }
        std::sort(times.begin(), times.end());
        std::printf("result %.3f worst %.3f rows %d index %.3f peak %.1f\n", times[times.size() / 2], times.back(),
                    controller.transactionModel().rowCount(), indexMs, statusMegabytes("VmHWM:"));
    } else if (what == "select") {
        auto& sources = controller.sourceListModel();
        QElapsedTimer t;
        t.start();
        watcher.reset();
        controller.window()->outlineView()->selectionModel()->select(
            sources.indexOfAccount(qv::testing::kGeneratedMainAccountID),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        watcher.waitForPaint();
        std::printf("result %.3f rows %d peak %.1f\n", t.nsecsElapsed() / 1e6, controller.transactionModel().rowCount(),
                    statusMegabytes("VmHWM:"));
    }
    std::fflush(stdout);
    delegate.applicationShouldTerminate();
    QVAppDelegateServices::setCurrent(nullptr);
    return 0;
}

std::string self;

struct Stores {
    QTemporaryDir dir;
    std::map<int, QString> folders;
    QString folder(int transactions)
    {
        auto it = folders.find(transactions);
        if (it != folders.end())
            return it->second;
        const QString f = dir.filePath(QStringLiteral("store-%1").arg(transactions));
        QDir().mkpath(f);
        qv::testing::GeneratedStoreOptions options;
        options.transactions = transactions;
        options.noteEvery = 50;
        const QString error = qv::testing::writeGeneratedStore(f + QStringLiteral("/Quorvel.data"), options);
        if (!error.isEmpty())
            std::fprintf(stderr, "%s\n", error.toUtf8().constData());
        folders[transactions] = f;
        return f;
    }
};

Stores& stores()
{
    static Stores s;
    return s;
}

std::map<int, double> baselineMs;

// Runs a child and returns its "result" line's numbers.
std::vector<double> child(const char* what, const QString& folder, double* wallMs)
{
    QProcess p;
    QElapsedTimer t;
    t.start();
    p.start(QString::fromStdString(self), {QStringLiteral("--child"), QString::fromLatin1(what), folder});
    p.waitForFinished(600000);
    *wallMs = t.nsecsElapsed() / 1e6;
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    std::vector<double> numbers;
    for (const QString& line : out.split(QLatin1Char('\n')))
        if (line.startsWith(QStringLiteral("result "))) {
            const QStringList parts = line.split(QLatin1Char(' '));
            for (int i = 1; i < parts.size(); i += 2)
                numbers.push_back(parts[i].toDouble());
        }
    if (numbers.empty() || qEnvironmentVariable("QUORVEL_BENCH_VERBOSE") == QLatin1String("1"))
        std::fprintf(stderr, "child %s: %s\n", what, p.readAllStandardError().constData());
    return numbers;
}

void BaselineProcess(benchmark::State& state)
{
    const int n = int(state.range(0));
    const QString folder = stores().folder(n);
    for (auto _ : state) {
        double wall = 0;
        auto r = child("baseline", folder, &wall);
        baselineMs[n] = wall;
        state.SetIterationTime(wall / 1000);
    }
}

void Launch(benchmark::State& state)
{
    const int n = int(state.range(0));
    const QString folder = stores().folder(n);
    for (auto _ : state) {
        double wall = 0;
        auto r = child("launch", folder, &wall);
        if (r.size() < 4)
            continue;
        double secondWall = 0;
        auto second = child("launch", folder, &secondWall);
        state.SetIterationTime(r[0] / 1000);
        state.counters["first_rows_ms"] = r[0];
        state.counters["process_wall_ms"] = wall;
        state.counters["rows"] = r[1];
        state.counters["rss_MB"] = r[2];
        state.counters["peak_MB"] = r[3];
        state.counters["ratio"] = baselineMs[n] > 0 ? r[0] / baselineMs[n] : 0;
        if (r.size() >= 5)
            state.counters["all_rows_ms"] = r[4];
        if (second.size() >= 4) {
            state.counters["second_rows_ms"] = second[0];
            state.counters["second_rss_MB"] = second[2];
            state.counters["second_peak_MB"] = second[3];
        }
    }
}

void Keystroke(benchmark::State& state)
{
    const int n = int(state.range(0));
    const QString folder = stores().folder(n);
    for (auto _ : state) {
        double wall = 0;
        auto r = child("keystroke", folder, &wall);
        if (r.size() < 3)
            continue;
        state.SetIterationTime(r[0] / 1000);
        state.counters["median_ms"] = r[0];
        state.counters["worst_ms"] = r[1];
        state.counters["rows"] = r[2];
        if (r.size() > 4) {
            state.counters["search_texts_ready_ms"] = r[3];
            state.counters["peak_MB"] = r[4];
        }
        state.counters["ratio"] = baselineMs[n] > 0 ? r[0] / baselineMs[n] : 0;
    }
}

void SelectAccount(benchmark::State& state)
{
    const int n = int(state.range(0));
    const QString folder = stores().folder(n);
    for (auto _ : state) {
        double wall = 0;
        auto r = child("select", folder, &wall);
        if (r.size() < 2)
            continue;
        state.SetIterationTime(r[0] / 1000);
        state.counters["select_ms"] = r[0];
        state.counters["rows"] = r[1];
        if (r.size() > 2)
            state.counters["peak_MB"] = r[2];
        state.counters["ratio"] = baselineMs[n] > 0 ? r[0] / baselineMs[n] : 0;
    }
}

void sizes(benchmark::internal::Benchmark* b)
{
    b->Arg(100000);
    if (qEnvironmentVariable("QUORVEL_BENCH_LARGE") == QLatin1String("1"))
        b->Arg(300000);
    if (qEnvironmentVariable("QUORVEL_BENCH_HUGE") == QLatin1String("1"))
        b->Arg(1000000);
    b->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(BaselineProcess)->Apply(sizes);
BENCHMARK(Launch)->Apply(sizes);
BENCHMARK(Keystroke)->Apply(sizes);
BENCHMARK(SelectAccount)->Apply(sizes);

int main(int argc, char** argv)
{
    processClock.start();
    if (argc >= 4 && std::string(argv[1]) == "--child")
        return runChild(argc, argv);
    self = argv[0];
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
