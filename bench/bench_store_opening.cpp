// Opening a store of 100,000 transactions (QUORVEL_BENCH_OPENING_TRANSACTIONS: another count) the way
// the program does at launch, with the dated copy and the thinning of "Backups" before the store opens:
//   BareFileCopy           a plain copy of the same file (std::filesystem::copy_file): the baseline
//   DatedCopyAndPruning    the dated copy into "Backups" and the thinning (counter "ratio": against the
//                          baseline of the same run; target at most 1.2; "reflinked": 1 when the copies
//                          were clones, 0 when full copies, as the temporary folder's file system has)
//   DatedReflinkAndPruning the same in a folder on a file system with clones (btrfs, XFS), named by
//                          QUORVEL_BENCH_REFLINK_FOLDER; skipped without it. "ratio" against the full
//                          baseline above, "reflinked" as above
//   OpenStoreWithCopy      the whole opening (copy, thinning, opening, fetching every transaction);
//                          counters "copy_share" (the copy's part of it) and "copy_ratio" (the copy
//                          within the opening against the baseline)
#include "store/copies/QVStoreCopies.h"
#include "store/entities/QVPayPalTransaction.h"
#include "store/preferences/QVPreferencesManager.h"
#include "store/stack/QVStoreStack.h"
#include "tests/support/store/GeneratedStore.h"

#include "platform/UserDefaults.h"

#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <chrono>
#include <filesystem>

#include <fcntl.h>
#include <unistd.h>

namespace {

int transactions()
{
    const int count = qEnvironmentVariableIntValue("QUORVEL_BENCH_OPENING_TRANSACTIONS");
    return count > 0 ? count : 100000;
}

struct Fixture {
    // In parent (the temporary folder when empty), with a copy of the store at copyOf or a new one.
    explicit Fixture(const QString& parent = {}, const QString& copyOf = {})
        : dir(parent.isEmpty() ? QDir::tempPath() + QStringLiteral("/bench-opening-XXXXXX")
                               : parent + QStringLiteral("/bench-opening-XXXXXX"))
    {
        QDir().mkpath(folder());
        QString error;
        if (!copyOf.isEmpty()) {
            if (!QFile::copy(copyOf, storePath()))
                error = QStringLiteral("Cannot copy the store to %1").arg(storePath());
        } else {
            qv::testing::GeneratedStoreOptions options;
            options.transactions = transactions();
            options.awkwardRecords = false;
            error = qv::testing::writeGeneratedStore(storePath(), options);
        }
        if (!error.isEmpty())
            qFatal("%s", qPrintable(error));
        // Few copies kept, so that the run does not fill the disk with copies of a large store.
        defaults.setInteger(kQVMaxBackupsKey, 4);
    }
    QString folder() const { return dir.filePath(QStringLiteral("Quorvel")); }
    QString storePath() const { return folder() + QStringLiteral("/Quorvel.data"); }
    // One second later at every call, so that every copy gets a name of its own.
    QDateTime tick() { return QDateTime::fromSecsSinceEpoch(1718452800 + seconds++, QTimeZone::utc()); }

    QTemporaryDir dir;
    platform::UserDefaults defaults{dir.filePath(QStringLiteral("settings.ini"))};
    qint64 seconds = 0;
    double bareSeconds = 0;
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

// The fixture in QUORVEL_BENCH_REFLINK_FOLDER, or null without one.
Fixture* reflinkFixture()
{
    const QString folder = qEnvironmentVariable("QUORVEL_BENCH_REFLINK_FOLDER");
    if (folder.isEmpty())
        return nullptr;
    static Fixture f(folder, fixture().storePath());
    return &f;
}

// After sync: the copies of earlier launches are on disk, not in the page cache, as days later.
void forgetCachedCopies(const QString& folder)
{
    ::sync();
    for (const QString& name : QDir(folder).entryList(QDir::Files)) {
        const int fd = ::open(QFile::encodeName(QDir(folder).filePath(name)).constData(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
            ::close(fd);
        }
    }
}

double since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BareFileCopy(benchmark::State& state)
{
    Fixture& f = fixture();
    const std::filesystem::path source = f.storePath().toStdString();
    const std::filesystem::path target = f.dir.filePath(QStringLiteral("bare-copy.data")).toStdString();
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        std::filesystem::copy_file(source, target);
        total += since(start);
        // Written back before it goes, as the copies of the other benchmarks are.
        state.PauseTiming();
        ::sync();
        std::filesystem::remove(target);
        ::sync();
        state.ResumeTiming();
    }
    f.bareSeconds = total / double(state.iterations());
    state.counters["MB"] = double(std::filesystem::file_size(source)) / 1e6;
}

void datedCopyAndPruning(benchmark::State& state, Fixture& f)
{
    double total = 0;
    int reflinked = 0;
    for (auto _ : state) {
        // The copies pruned at a launch were written days before, long on disk: not dirty in the cache.
        state.PauseTiming();
        QVStoreCopies::waitForBackgroundDeletions();
        forgetCachedCopies(f.folder() + QStringLiteral("/Backups"));
        state.ResumeTiming();
        QVStoreCopies copies(f.storePath(), &f.defaults, [&f] { return f.tick(); }, QVBackupDateFormatter(QTimeZone::utc()));
        copies.setDeletesInBackground(true); // as the program does
        const auto start = std::chrono::steady_clock::now();
        const QVStoreCopyResult result = copies.backupCurrentDatabase();
        total += since(start);
        if (!result.copied())
            state.SkipWithError(qPrintable(result.error));
        reflinked += result.reflinked ? 1 : 0;
    }
    const double bare = fixture().bareSeconds;
    state.counters["ratio"] = bare > 0 ? total / double(state.iterations()) / bare : 0;
    state.counters["reflinked"] = double(reflinked) / double(state.iterations());
}

void DatedCopyAndPruning(benchmark::State& state)
{
    datedCopyAndPruning(state, fixture());
}

void DatedReflinkAndPruning(benchmark::State& state)
{
    Fixture* f = reflinkFixture();
    if (!f) {
        state.SkipWithError("QUORVEL_BENCH_REFLINK_FOLDER names no folder on btrfs or XFS");
        return;
    }
    datedCopyAndPruning(state, *f);
}

void OpenStoreWithCopy(benchmark::State& state)
{
    Fixture& f = fixture();
    double copySeconds = 0;
    double openSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QVStoreCopies::waitForBackgroundDeletions();
        forgetCachedCopies(f.folder() + QStringLiteral("/Backups"));
        state.ResumeTiming();
        QVPreferencesManager preferences(&f.defaults);
        QVStoreStack::Environment env = QVStoreStack::standardEnvironment();
        env.applicationSupportFolder = [&f] { return f.folder(); };
        env.preferences = &preferences;
        env.defaults = &f.defaults;
        env.bundleVersion = [] { return 57; };
        env.allCredentials = [] { return QList<QVariantMap>(); };
        env.userDataBackup = nullptr;
        env.backupCurrentDatabase = [&f, &copySeconds](const QString& path) {
            const auto start = std::chrono::steady_clock::now();
            QVStoreCopies copies(path, &f.defaults, [&f] { return f.tick(); }, QVBackupDateFormatter(QTimeZone::utc()));
            copies.setDeletesInBackground(true);
            copies.backupCurrentDatabase();
            copySeconds += since(start);
        };
        const auto start = std::chrono::steady_clock::now();
        QVStoreStack stack(env);
        auto fetched = stack.managedObjectContext().fetch<QVPayPalTransaction>(store::FetchRequest());
        if (!fetched.ok() || fetched.value().size() < std::size_t(transactions()))
            state.SkipWithError("the store did not open with every transaction");
        benchmark::DoNotOptimize(fetched);
        openSeconds += since(start);
    }
    state.counters["copy_share"] = openSeconds > 0 ? copySeconds / openSeconds : 0;
    state.counters["copy_ratio"] = f.bareSeconds > 0 ? copySeconds / double(state.iterations()) / f.bareSeconds : 0;
}

BENCHMARK(BareFileCopy)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(DatedCopyAndPruning)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(DatedReflinkAndPruning)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(OpenStoreWithCopy)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    fixture(); // the stores are made before any timing
    reflinkFixture();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
