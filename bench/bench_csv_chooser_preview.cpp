// The column chooser's preview over 100,000 transactions read from a store file: preparing it (the
// merges, the automatic item count, the columns) and computing one screenful of rows, reported as a
// ratio to the writer's automatic item count alone (the one pass over the list that any preparation
// needs), measured in the same run.
#include "app/csv/QVCSVColumnChoice.h"
#include "app/csv/QVCSVPreviewModel.h"
#include "platform/UserDefaults.h"
#include "store/entities/QVPayPalTransaction.h"
#include "tests/support/store/GeneratedStore.h"
#include "tests/support/sync/QuorvelTestStore.h"

#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QTemporaryDir>

#include <chrono>
#include <cstdio>

namespace {

int transactionCount()
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("QUORVEL_BENCH_CSV_TRANSACTIONS", &ok);
    return ok && n > 0 ? n : 100000;
}

struct Data {
    quorvel::test::QuorvelTestStore db;
    QVCSVTransactionList transactions;

    Data()
    {
        qv::testing::GeneratedStoreOptions options;
        options.transactions = transactionCount();
        options.smartFolders = false;
        if (!qv::testing::fillGeneratedStore(*db.context, options).isEmpty())
            std::abort();
        db.reopen(); // nothing in memory: the preview reads the file as after a launch
        auto fetched = QVPayPalTransaction::transactionsWithPredicate(
            std::nullopt, {store::SortDescriptor{QStringLiteral("paymentDate"), false}}, *db.context);
        if (!fetched)
            std::abort();
        transactions = fetched.value();
    }
};

Data& data()
{
    static Data d;
    return d;
}

using Clock = std::chrono::steady_clock;
double seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Figures {
    double coldCountSeconds = 0, countSeconds = 0, prepareSeconds = 0, screenSeconds = 0;
    int columns = 0;
} g_figures;

constexpr int kScreenRows = 40;

void BM_ChooserPreview(benchmark::State& state)
{
    Data& d = data();
    QTemporaryDir settings;
    platform::UserDefaults defaults(settings.filePath(QStringLiteral("Quorvel.plist")));
    for (auto _ : state) {
        // The first pass reads the item information from the file; both timed steps below then
        // find it in memory.
        auto start = Clock::now();
        benchmark::DoNotOptimize(QVCSVExport({}, {}, d.transactions, {}).itemCount());
        g_figures.coldCountSeconds = seconds(start);
        // The baseline: the writer's automatic item count over the list.
        start = Clock::now();
        benchmark::DoNotOptimize(QVCSVExport({}, {}, d.transactions, {}).itemCount());
        g_figures.countSeconds = seconds(start);

        start = Clock::now();
        QVCSVColumnChoice choice(defaults);
        choice.loadFromUserDefaults();
        choice.prepareWithTransactions(d.transactions);
        QVCSVPreviewModel preview;
        preview.setTransactions(choice.transactions());
        preview.recreateColumns(choice);
        g_figures.prepareSeconds = seconds(start);

        start = Clock::now();
        for (int row = 0; row < kScreenRows; ++row) {
            for (int column = 0; column < preview.columnCount(); ++column)
                benchmark::DoNotOptimize(preview.data(preview.index(row, column), Qt::DisplayRole));
        }
        g_figures.screenSeconds = seconds(start);
        g_figures.columns = preview.columnCount();
        state.SetIterationTime(g_figures.prepareSeconds + g_figures.screenSeconds);
    }
    state.counters["ratio_to_item_count"] = (g_figures.prepareSeconds + g_figures.screenSeconds) / g_figures.countSeconds;
    state.counters["screen_ms"] = g_figures.screenSeconds * 1e3;
}
BENCHMARK(BM_ChooserPreview)->Iterations(1)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    data(); // built before timing
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const Figures& f = g_figures;
    std::printf("%zu transactions, %d preview columns: item count %.3f s (first pass from the file %.3f s); "
                "preview ready %.3f s, first %d rows %.1f ms -> ratio %.2f\n",
                data().transactions.size(), f.columns, f.countSeconds, f.coldCountSeconds, f.prepareSeconds, kScreenRows,
                f.screenSeconds * 1e3, (f.prepareSeconds + f.screenSeconds) / f.countSeconds);
    return 0;
}
