// CSV export of 100,000 transactions with every column of the catalogue and three item groups,
// streamed to a file that replaces the target when complete. Reported as a ratio to writing the
// same bytes with a plain buffered file write (and the same flush to disk; the middle of three) in
// the same run, and the peak memory the export adds over what the process held before it (with the
// marks it sets, and for the writer alone), next to the file size.
#include "bench/ProcessMemory.h"
#include "app/csv/QVCSVExport.h"
#include "store/entities/QVEntities.h"
#include "sync/QVPayPalTransactionFactory.h"
#include "store/persistence/PersistentStore.h"
#include "store/persistence/Sqlite.h"
#include "tests/support/sync/QuorvelTestStore.h"

#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimeZone>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

int transactionCount()
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("QUORVEL_BENCH_CSV_TRANSACTIONS", &ok);
    return ok && n > 0 ? n : 100000;
}

// Processor seconds of the whole process (who: RUSAGE_SELF) or of the calling thread (RUSAGE_THREAD).
double cpuSeconds(int who)
{
    rusage usage{};
    ::getrusage(who, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct Data {
    quorvel::test::QuorvelTestStore db;
    QVCSVTransactionList transactions;

    Data()
    {
        auto& context = *db.context;
        auto& factory = QVPayPalTransactionFactory::sharedInstance();
        const qint64 start = QDateTime(QDate(2023, 1, 1), QTime(9, 0), QTimeZone::utc()).toMSecsSinceEpoch() * 1000;
        const int n = transactionCount();
        transactions.reserve(size_t(n));
        for (int i = 0; i < n; ++i) {
            auto t = context.insertNewObject<QVPayPalTransaction>();
            t->setTransactionID(QStringLiteral("%1TX%2").arg(i % 97).arg(i, 10, 10, QLatin1Char('0')));
            factory.addAllSubObjectsToTransaction(t, context);
            t->setPaymentDate(store::Timestamp{start + qint64(i) * 317'000'000});
            t->setTransactionType(QStringLiteral("cart"));
            t->setPaymentType(QStringLiteral("instant"));
            t->setPaymentStatus(QStringLiteral("Completed"));
            t->setDirection(QStringLiteral("incoming"));
            t->setSubject(QStringLiteral("Order %1").arg(i));
            const double gross = 10.0 + (i % 1000) * 0.37;
            t->setGrossAmount(QVPayPalCurrencyAmount::amountForAmount(gross, QStringLiteral("EUR"), nullptr, context));
            t->setFeeAmount(QVPayPalCurrencyAmount::amountForAmount(-0.35 - gross * 0.019, QStringLiteral("EUR"), nullptr, context));
            t->setNetAmount(QVPayPalCurrencyAmount::amountForAmount(gross * 0.981 - 0.35, QStringLiteral("EUR"), nullptr, context));
            t->setShipAmount(4.9);
            const auto payer = t->payer();
            payer->setPayerEmail(QStringLiteral("buyer%1@example.com").arg(i));
            payer->setPayerStatus(QStringLiteral("verified"));
            payer->payerName()->setFirstName(QStringLiteral("Maria"));
            payer->payerName()->setLastName(QStringLiteral("Example-%1").arg(i % 500));
            const auto address = payer->address();
            address->setName(QStringLiteral("Maria Example"));
            address->setStreet1(QStringLiteral("Hauptstrasse %1").arg(i % 200));
            address->setCityName(QStringLiteral("Berlin"));
            address->setPostalCode(QStringLiteral("10115"));
            address->setCountryCode(QStringLiteral("DE"));
            t->receiver()->setBusiness(QStringLiteral("shop@example.com"));
            t->additionalInfo()->setNote(QVAttributedText{QStringLiteral("Packed, sent on Monday; \"fragile\""), {}});
            const auto info = t->paymentItemInfo();
            info->setInvoiceID(QStringLiteral("INV-%1").arg(i));
            for (int k = 0; k < 3; ++k) {
                auto item = context.insertNewObject<QVPayPalPaymentItem>();
                item->setName(QStringLiteral("Article %1").arg((i + k) % 300));
                item->setNumber(QStringLiteral("A-%1").arg(k));
                item->setQuantity(QStringLiteral("1"));
                item->setAmount(QVPayPalCurrencyAmount::amountForAmount(gross / 3, QStringLiteral("EUR"), nullptr, context));
                info->addPaymentItemsObject(item);
            }
            transactions.push_back(std::move(t));
        }
    }
};

Data& data()
{
    static Data d;
    return d;
}

struct Figures {
    double exportSeconds = 0, plainSeconds = 0, streamSeconds = 0;
    long streamPeakExtraKb = -1;
    qint64 bytes = 0;
    long rssBeforeKb = 0, peakKb = 0;
};
Figures g_figures;

void BM_CsvExportOfAllColumns(benchmark::State& state)
{
    Data& d = data();
    QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("export.csv"));
    const QVCSVColumnEntryList columns = QVCSVExport::allDescriptionsForKeyPathsWithTransaction(*d.transactions.front());
    const QVCSVColumnEntryList itemColumns = QVCSVExport::allItemDescriptionsForKeyPathsWithTransaction(*d.transactions.front());
    for (auto _ : state) {
        for (const auto& t : d.transactions)
            t->additionalInfo()->setIsAlreadyCSVExported(false);
        QVCSVExportSettings settings;
        settings.fixedItemCount = true;
        settings.fixedCount = 3;
        QVCSVExport csv(columns, itemColumns, d.transactions, settings);

        const bool peakReset = benchsupport::resetResidentPeak();
        g_figures.rssBeforeKb = benchsupport::statusKilobytes("VmRSS");
        const auto start = std::chrono::steady_clock::now();
        // As the export command does: progress is reported, which lets lines in the works finish.
        const QVCSVExportResult result = csv.exportToFile(target, [](qsizetype, qsizetype) { return true; });
        g_figures.exportSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        g_figures.peakKb = peakReset ? benchsupport::statusKilobytes("VmHWM") : -1;
        if (!result.ok()) {
            state.SkipWithError(result.errorMessage.toStdString().c_str());
            return;
        }
        g_figures.bytes = result.byteCount;

        // The baseline: the same bytes, written with a plain buffered write and flushed to disk. The
        // disk's flush time varies from one write to the next: the middle one of three counts.
        QFile written(target);
        written.open(QIODevice::ReadOnly);
        const QByteArray bytes = written.readAll();
        std::vector<double> plainSeconds;
        for (int i = 0; i < 3; ++i) {
            const std::string plainPath = folder.filePath(QStringLiteral("plain%1.csv").arg(i)).toStdString();
            const auto plainStart = std::chrono::steady_clock::now();
            std::FILE* file = std::fopen(plainPath.c_str(), "wb");
            std::fwrite(bytes.constData(), 1, size_t(bytes.size()), file);
            std::fflush(file);
            ::fsync(fileno(file));
            std::fclose(file);
            plainSeconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - plainStart).count());
        }
        std::sort(plainSeconds.begin(), plainSeconds.end());
        g_figures.plainSeconds = plainSeconds[1];
        state.SetIterationTime(g_figures.exportSeconds);

        // The writer alone (no marks, nothing to complete): what streaming adds to memory.
        QFile streamed(folder.filePath(QStringLiteral("streamed.csv")));
        streamed.open(QIODevice::WriteOnly);
        const bool reset = benchsupport::resetResidentPeak();
        const long before = benchsupport::statusKilobytes("VmRSS");
        const auto streamStart = std::chrono::steady_clock::now();
        const QVCSVExportResult streamResult = csv.writeCSVFromTransactions(d.transactions, streamed);
        g_figures.streamSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - streamStart).count();
        g_figures.streamPeakExtraKb = reset && streamResult.ok() ? benchsupport::statusKilobytes("VmHWM") - before : -1;
    }
    state.counters["ratio_to_plain_write"] = g_figures.exportSeconds / g_figures.plainSeconds;
    state.counters["file_MB"] = double(g_figures.bytes) / 1e6;
    state.counters["peak_extra_MB"] = g_figures.peakKb < 0 ? -1 : double(g_figures.peakKb - g_figures.rssBeforeKb) / 1e3;
    state.counters["writer_peak_extra_MB"] = double(g_figures.streamPeakExtraKb) / 1e3;
}
BENCHMARK(BM_CsvExportOfAllColumns)->Iterations(1)->Unit(benchmark::kMillisecond)->UseManualTime();

// The same export as after a launch: the transactions saved, the store opened again and the list
// fetched as the window's export command fetches it (the IDs only), so everything comes from the file.
// Twice: a first export of transactions none of which is marked exported, each mark then to be set,
// and, after another launch, an export of the same transactions again, every mark set before.
// Memory: resident before the fetch (what the earlier runs left freed is given back first), with
// the list fetched, and the peak during fetch and export. Processor time of fetch and export, of all
// threads and of the main thread: less moved by the machine's other work than the wall time.
struct AfterLaunch {
    double seconds = 0, fetchSeconds = 0, cpuSeconds = 0, mainCpuSeconds = 0;
    long launchRssKb = 0, listRssKb = 0, peakKb = -1;
};
AfterLaunch g_firstExport, g_exportAgain;

// Every column, as the chooser offers them for these transactions.
QVCSVColumnEntryList g_columns, g_itemColumns;

// Saves the context, runs statement on the file (when given) and opens the store again.
bool relaunch(Data& d, const char* statement = nullptr)
{
    if (!d.db.context->save())
        return false;
    if (!d.transactions.empty()) {
        g_columns = QVCSVExport::allDescriptionsForKeyPathsWithTransaction(*d.transactions.front());
        g_itemColumns = QVCSVExport::allItemDescriptionsForKeyPathsWithTransaction(*d.transactions.front());
    }
    d.transactions.clear();
    if (statement && !d.db.context->persistentStore().database().exec(QString::fromUtf8(statement)))
        return false;
    d.db.reopen();
    ::malloc_trim(0);
    return true;
}

void exportAfterLaunch(benchmark::State& state, AfterLaunch& figures)
{
    Data& d = data();
    store::FetchRequest request(QString::fromUtf8(QVPayPalTransaction::entityName));
    request.sortDescriptors = {{QStringLiteral("paymentDate"), false}};
    QTemporaryDir folder;
    for (auto _ : state) {
        const bool peakReset = benchsupport::resetResidentPeak();
        figures.launchRssKb = benchsupport::statusKilobytes("VmRSS");
        const double cpuStart = cpuSeconds(RUSAGE_SELF), mainCpuStart = cpuSeconds(RUSAGE_THREAD);
        const auto start = std::chrono::steady_clock::now();
        auto fetched = d.db.context->fetchObjectIDs(request);
        if (!fetched) {
            state.SkipWithError("fetch failed");
            return;
        }
        figures.fetchSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        figures.listRssKb = benchsupport::statusKilobytes("VmRSS");
        QVCSVExportSettings settings;
        settings.fixedItemCount = true;
        settings.fixedCount = 3;
        QVCSVExport csv(g_columns, g_itemColumns, QVCSVTransactionIDs(d.db.context.get(), std::move(fetched.value())),
                        settings);
        const QVCSVExportResult result =
            csv.exportToFile(folder.filePath(QStringLiteral("export.csv")), [](qsizetype, qsizetype) { return true; });
        figures.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        figures.cpuSeconds = cpuSeconds(RUSAGE_SELF) - cpuStart;
        figures.mainCpuSeconds = cpuSeconds(RUSAGE_THREAD) - mainCpuStart;
        figures.peakKb = peakReset ? benchsupport::statusKilobytes("VmHWM") : -1;
        if (!result.ok()) {
            state.SkipWithError(result.errorMessage.toStdString().c_str());
            return;
        }
        state.SetIterationTime(figures.seconds);
    }
    state.counters["ratio_to_plain_write"] = figures.seconds / g_figures.plainSeconds;
    state.counters["export_ratio_to_plain_write"] = (figures.seconds - figures.fetchSeconds) / g_figures.plainSeconds;
    state.counters["cpu_s"] = figures.cpuSeconds;
    state.counters["main_cpu_s"] = figures.mainCpuSeconds;
    state.counters["peak_MB"] = double(figures.peakKb) / 1e3;
    state.counters["list_MB"] = double(figures.listRssKb - figures.launchRssKb) / 1e3;
}

void BM_CsvExportFromTheFile(benchmark::State& state)
{
    // No transaction marked exported, whatever ran before.
    if (!relaunch(data(), "UPDATE \"QVAdditionalTransactionInfo\" SET \"isAlreadyCSVExported\" = 0")) {
        state.SkipWithError("saving or clearing the marks failed");
        return;
    }
    exportAfterLaunch(state, g_firstExport);
}
BENCHMARK(BM_CsvExportFromTheFile)->Iterations(1)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_CsvExportFromTheFileAgain(benchmark::State& state)
{
    // With the marks the first export set.
    if (!relaunch(data())) {
        state.SkipWithError("save failed");
        return;
    }
    exportAfterLaunch(state, g_exportAgain);
}
BENCHMARK(BM_CsvExportFromTheFileAgain)->Iterations(1)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    data(); // built before timing
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const Figures& f = g_figures;
    // Every figure is a ratio to the plain write of the first case: without it there is nothing to say.
    if (f.plainSeconds <= 0)
        return 0;
    std::printf("%d transactions, %.1f MB: export %.3f s, plain write %.3f s -> ratio %.2f\n", transactionCount(),
                double(f.bytes) / 1e6, f.exportSeconds, f.plainSeconds, f.exportSeconds / f.plainSeconds);
    std::printf("memory: %.1f MB before the export, at most %.1f MB more while it ran (file %.1f MB)\n",
                double(f.rssBeforeKb) / 1e3, f.peakKb < 0 ? -1.0 : double(f.peakKb - f.rssBeforeKb) / 1e3,
                double(f.bytes) / 1e6);
    std::printf("the writer alone (no marks, no fsync): %.3f s, at most %.1f MB more\n", f.streamSeconds,
                double(f.streamPeakExtraKb) / 1e3);
    for (const auto& [what, a] : {std::pair{"a first export after a launch", &g_firstExport},
                                  std::pair{"after another launch, every mark set before", &g_exportAgain}}) {
        if (a->seconds <= 0) // left out by a filter
            continue;
        std::printf("%s (fetch and export): %.3f s -> ratio %.2f; the fetch %.3f s, the export %.3f s -> ratio %.2f\n",
                    what, a->seconds, a->seconds / f.plainSeconds, a->fetchSeconds, a->seconds - a->fetchSeconds,
                    (a->seconds - a->fetchSeconds) / f.plainSeconds);
        std::printf("  processor time of fetch and export: %.3f s in all threads, %.3f s on the main thread\n",
                    a->cpuSeconds, a->mainCpuSeconds);
        std::printf("  %.1f MB before the fetch, %.1f MB with the list fetched (%.1f MB more), at most %.1f MB during "
                    "fetch and export\n",
                    double(a->launchRssKb) / 1e3, double(a->listRssKb) / 1e3,
                    double(a->listRssKb - a->launchRssKb) / 1e3, double(a->peakKb) / 1e3);
    }
    return 0;
}
