// The user-data backup and binary property lists at scale, against baselines measured in the same run:
//   Encode/N            encoding N records        / JsonWrite/N: QJsonDocument writing the same document
//   Decode/N            decoding this program's file / JsonParse/N: QJsonDocument parsing the same body
//   DecodeArchive/N     decoding the keyed archive of an earlier installation / PlistIterate/N: libplist
//                       reading the same bytes and visiting every node (its own iteration), and
//                       JsonParse/N (the same records in this program's form)
// for N = 10,000, 100,000 and 1,000,000 records (archives at 10,000 and 100,000). Target: every ratio at
// most 3, flat as N grows. Then, printed after the ratios:
//   - the longest main-thread stall of a save after one note changed, with 100,000 records in the
//     backup (target at most 50 ms), over saves made while the writer is still busy and after;
//   - the time and peak memory of reading the largest binary lists the structural check accepts, and
//     of keyed archives, each in a process of its own (target: 2 s, 256 MB), and the time it takes to
//     refuse a list of shared references.
// Run a RelWithDebInfo build, with --benchmark_repetitions=3 on a busy machine.
#include "bench/ProcessMemory.h"
#include "bench/RatioReporter.h"

#include "platform/BinaryPropertyListCheck.h"
#include "platform/UserDefaults.h"
#include "store/userdata/QVUserDataBackup.h"
#include "store/userdata/UserDataFile.h"
#include "tests/support/platform/WideBinaryList.h"
#include "tests/support/store/UserDataSamples.h"

#include <benchmark/benchmark.h>
#include <plist/plist.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QJsonDocument>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Sample {
    qv::userdata::UserData data;
    QByteArray file;       // this program's form
    QByteArray body;       // its JSON
    QJsonDocument document;
    QByteArray archive;    // the keyed archive of the same records
};

const Sample& sample(int records)
{
    static std::map<int, Sample> samples;
    auto it = samples.find(records);
    if (it == samples.end()) {
        Sample s;
        s.data = testsupport::sampleUserData(records);
        s.file = qv::userdata::encode(s.data);
        s.body = s.file.mid(s.file.indexOf('\n', s.file.indexOf('\n') + 1) + 1);
        s.document = QJsonDocument::fromJson(s.body);
        it = samples.emplace(records, std::move(s)).first;
    }
    return it->second;
}

const QByteArray& archive(int records)
{
    static std::map<int, QByteArray> archives;
    auto it = archives.find(records);
    if (it == archives.end())
        it = archives.emplace(records, testsupport::keyedArchiveOf(sample(records).data)).first;
    return it->second;
}

void BM_JsonWrite(benchmark::State& state)
{
    const Sample& s = sample(int(state.range(0)));
    for (auto _ : state) {
        QByteArray out = s.document.toJson(QJsonDocument::Indented);
        benchmark::DoNotOptimize(out.data());
    }
}

void BM_Encode(benchmark::State& state)
{
    const Sample& s = sample(int(state.range(0)));
    QByteArray out;
    for (auto _ : state) {
        out = qv::userdata::encode(s.data);
        benchmark::DoNotOptimize(out.data());
    }
    if (out != s.file)
        state.SkipWithError("not the same bytes");
}

void BM_JsonParse(benchmark::State& state)
{
    const Sample& s = sample(int(state.range(0)));
    for (auto _ : state) {
        QJsonDocument document = QJsonDocument::fromJson(s.body);
        benchmark::DoNotOptimize(&document);
    }
}

void BM_Decode(benchmark::State& state)
{
    const Sample& s = sample(int(state.range(0)));
    for (auto _ : state) {
        qv::userdata::DecodeResult decoded = qv::userdata::decode(s.file);
        if (!decoded.data || decoded.data->transactionDicts.size() != state.range(0))
            state.SkipWithError("not decoded");
        benchmark::DoNotOptimize(&decoded);
    }
}

std::uint64_t visit(plist_t node)
{
    std::uint64_t count = 1;
    const plist_type type = plist_get_node_type(node);
    if (type == PLIST_ARRAY) {
        plist_array_iter iter = nullptr;
        plist_array_new_iter(node, &iter);
        for (plist_t item = nullptr;; item = nullptr) {
            plist_array_next_item(node, iter, &item);
            if (!item)
                break;
            count += visit(item);
        }
        std::free(iter);
    } else if (type == PLIST_DICT) {
        plist_dict_iter iter = nullptr;
        plist_dict_new_iter(node, &iter);
        for (;;) {
            char* key = nullptr;
            plist_t value = nullptr;
            plist_dict_next_item(node, iter, &key, &value);
            std::free(key);
            if (!value)
                break;
            count += 1 + visit(value);
        }
        std::free(iter);
    }
    return count;
}

void BM_PlistIterate(benchmark::State& state)
{
    const QByteArray& bytes = archive(int(state.range(0)));
    for (auto _ : state) {
        plist_t root = nullptr;
        plist_from_bin(bytes.constData(), uint32_t(bytes.size()), &root);
        benchmark::DoNotOptimize(visit(root));
        plist_free(root);
    }
}

void BM_DecodeArchive(benchmark::State& state)
{
    const QByteArray& bytes = archive(int(state.range(0)));
    for (auto _ : state) {
        qv::userdata::DecodeResult decoded = qv::userdata::decode(bytes);
        if (!decoded.data || decoded.data->transactionDicts.size() != state.range(0))
            state.SkipWithError(decoded.error.toStdString().c_str());
        benchmark::DoNotOptimize(&decoded);
    }
}

void sizes(benchmark::internal::Benchmark* b)
{
    b->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Iterations(1);
}
void archiveSizes(benchmark::internal::Benchmark* b)
{
    b->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->Iterations(1);
}
BENCHMARK(BM_JsonWrite)->Apply(sizes);
BENCHMARK(BM_Encode)->Apply(sizes);
BENCHMARK(BM_JsonParse)->Apply(sizes);
BENCHMARK(BM_Decode)->Apply(sizes);
BENCHMARK(BM_PlistIterate)->Apply(archiveSizes);
BENCHMARK(BM_DecodeArchive)->Apply(archiveSizes);

// Peak resident memory since the last reset, and resident memory now, in MB.
double peakMegabytes() { return double(benchsupport::statusKilobytes("VmHWM")) / 1024.0; }
double residentMegabytes() { return double(benchsupport::statusKilobytes("VmRSS")) / 1024.0; }
double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}
// This thread's processor time: its own work, whatever else the machine runs.
double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Saves after one note changed each, with 100,000 records in the backup: the main thread's part only
// (copying the change in and handing the data to the writer). Half of them while the writer is still
// busy with the one before, which makes the next change copy the records the writer holds.
void reportMainThreadStall()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("QuorvelUserData.data"));
    QVUserDataBackup backup([&] { return path; });
    // The backup owns its records, as the program's does (not shared with the sample).
    qv::userdata::UserData own = sample(100'000).data;
    own.transactionDicts.detach();
    backup.setUserData(std::move(own));
    double longest = 0;
    double total = 0;
    double longestCpu = 0;
    constexpr int kSaves = 20;
    for (int i = 0; i < kSaves; ++i) {
        if (i % 2 == 0)
            QVUserDataBackup::finishWrites();
        QVUserDataSource source;
        source.transactionID = QStringLiteral("STALL%1").arg(i % 3);
        source.note = QVAttributedText{QStringLiteral("changed %1").arg(i), QString()};
        source.searchableNote = source.note.string;
        source.noteChangeDate = 1900000000000000LL + i;
        const auto start = Clock::now();
        const double cpuStart = threadSeconds();
        backup.addUserDataForTransactions(QList<QVUserDataSource>{source});
        QString error;
        const bool started = backup.saveInBackground(&error);
        const double seconds = secondsSince(start);
        longestCpu = std::max(longestCpu, threadSeconds() - cpuStart);
        if (!started)
            std::printf("save failed: %s\n", qPrintable(error));
        longest = std::max(longest, seconds);
        total += seconds;
    }
    const auto start = Clock::now();
    QVUserDataBackup::finishWrites();
    const double drain = secondsSince(start);
    const auto syncStart = Clock::now();
    backup.save();
    const double whole = secondsSince(syncStart);
    std::printf("\nmain-thread stall of a save, 100,000 records: longest %.1f ms (its processor time at most %.1f ms), "
                "mean %.1f ms over %d saves (target <= 50 ms); the same save waited for (as the plain save does): %.0f ms; "
                "the writer's queue drained %.0f ms after the last save\n",
                longest * 1e3, longestCpu * 1e3, total / kSaves * 1e3, kSaves, whole * 1e3, drain * 1e3);
}

using testsupport::bplist::arrayOf;
using testsupport::bplist::bigEndian;
using testsupport::bplist::integer;
using testsupport::bplist::wideBinaryList;

// One input the checks accept at their limits (or must refuse), read in a process of its own so that its
// peak memory is its own.
struct ListCase {
    const char* name;
    std::function<QByteArray()> bytes;
    bool archive; // read as a backup (keyed archive) rather than as a property list
};

std::vector<ListCase> listCases()
{
    const platform::BinaryPropertyListLimits limits;
    std::vector<ListCase> cases;
    // The most objects accepted: an array of distinct integers.
    cases.push_back({"an array of distinct integers at the ceiling",
                     [limits] {
                         const std::uint32_t n = std::uint32_t(limits.maxObjects - 1);
                         QList<QByteArray> objects{QByteArray()};
                         std::vector<std::uint32_t> refs;
                         for (std::uint32_t i = 0; i < n; ++i) {
                             objects.push_back(integer(i));
                             refs.push_back(i + 1);
                         }
                         objects[0] = arrayOf(refs);
                         return wideBinaryList(objects);
                     },
                     false});
    // The most sharing accepted: an array referring to one small dictionary over and over, up to the
    // fixed allowance above twice what the file spells out.
    cases.push_back({"an array of one shared dictionary of 2 entries, at the bound",
                     [limits] {
                         const std::uint32_t n = std::uint32_t(limits.expansionAllowance / 3);
                         return wideBinaryList({arrayOf(std::vector<std::uint32_t>(n, 1)),
                                            "\xD2" + bigEndian(2, 4) + bigEndian(3, 4) + bigEndian(4, 4) + bigEndian(5, 4),
                                            "\x51k", "\x51l", "\x10\x01", "\x10\x02"});
                     },
                     false});
    // The most string bytes: one string of 64 KB shared up to the ceiling.
    cases.push_back({"an array of one shared 64 KB string, at the ceiling",
                     [limits] {
                         const QByteArray text(64 * 1024, 'x');
                         const std::uint32_t n = std::uint32_t(limits.maxContentBytes / std::uint64_t(text.size()));
                         return wideBinaryList({arrayOf(std::vector<std::uint32_t>(n, 1)),
                                            "\x5F\x13" + bigEndian(text.size(), 8) + text});
                     },
                     false});
    // 2.5 million references to one shared array of three: about 10 million objects.
    cases.push_back({"2.5 million references to one shared array of three (refused)",
                     [] {
                         return wideBinaryList({arrayOf(std::vector<std::uint32_t>(2'500'000, 1)), arrayOf({2, 3, 4}),
                                            "\x10\x01", "\x10\x02", "\x10\x03"});
                     },
                     false});
    cases.push_back({"a keyed archive of 10000 records", [] { return archive(10'000); }, true});
    cases.push_back({"a keyed archive of 100000 records", [] { return archive(100'000); }, true});
    return cases;
}

// In the child: builds the input, then reads it with the peak measured from there.
int readOneList(int index)
{
    const std::vector<ListCase> cases = listCases();
    if (index < 0 || index >= int(cases.size()))
        return 2;
    const ListCase& c = cases[size_t(index)];
    const QByteArray bytes = c.bytes();
    benchsupport::resetResidentPeak();
    const double before = residentMegabytes();
    const auto start = Clock::now();
    bool read = false;
    if (c.archive) {
        read = qv::userdata::decode(bytes).data.has_value();
    } else {
        QString error;
        const QVariant value = platform::readPropertyListData(bytes, &error);
        read = error.isEmpty();
    }
    const double seconds = secondsSince(start);
    std::printf("%-62s %6.2f MB file: %s in %.2f s, peak +%.0f MB (target 2 s, 256 MB)\n", c.name,
                bytes.size() / 1048576.0, read ? "read" : "refused", seconds, peakMegabytes() - before);
    return 0;
}

void reportAcceptedLists()
{
    const platform::BinaryPropertyListLimits limits;
    std::printf("\nbinary property lists (at most %llu objects, %llu MB of strings and data once expanded), each "
                "read in a process of its own:\n",
                static_cast<unsigned long long>(limits.maxObjects),
                static_cast<unsigned long long>(limits.maxContentBytes >> 20));
    std::fflush(stdout);
    for (int i = 0; i < int(listCases().size()); ++i) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--read-one-list=%1").arg(i)});
        if (!child.waitForFinished(-1) || child.exitCode() != 0)
            std::printf("case %d: the child failed\n", i);
    }
}

// Processor time too: on a loaded machine the wall clock mostly measures waiting for a core.
class Reporter : public benchsupport::RatioReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        RatioReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
            const auto [it, added] = cpuTimes.emplace(run.benchmark_name(), run.GetAdjustedCPUTime());
            if (!added)
                it->second = std::min(it->second, run.GetAdjustedCPUTime());
        }
    }
    std::map<std::string, double> cpuTimes;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    constexpr char kReadOne[] = "--read-one-list=";
    if (argc == 2 && std::strncmp(argv[1], kReadOne, sizeof kReadOne - 1) == 0)
        return readOneList(std::atoi(argv[1] + sizeof kReadOne - 1));
    benchmark::Initialize(&argc, argv);
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto ratio = [&](const char* name, const char* base, int n) {
        const std::string aName = std::string(name) + "/" + std::to_string(n) + "/iterations:1";
        const std::string bName = std::string(base) + "/" + std::to_string(n) + "/iterations:1";
        const auto a = reporter.times.find(aName);
        const auto b = reporter.times.find(bName);
        if (a == reporter.times.end() || b == reporter.times.end() || b->second <= 0 || reporter.cpuTimes[bName] <= 0)
            return;
        std::printf("ratio %-16s / %-15s %8d records: %5.2f wall (%.0f / %.0f ms), %5.2f processor (%.0f / %.0f ms)\n",
                    name, base, n, a->second / b->second, a->second, b->second,
                    reporter.cpuTimes[aName] / reporter.cpuTimes[bName], reporter.cpuTimes[aName], reporter.cpuTimes[bName]);
    };
    std::printf("\n");
    for (int n : {10'000, 100'000, 1'000'000})
        ratio("BM_Encode", "BM_JsonWrite", n);
    for (int n : {10'000, 100'000, 1'000'000})
        ratio("BM_Decode", "BM_JsonParse", n);
    for (int n : {10'000, 100'000})
        ratio("BM_DecodeArchive", "BM_PlistIterate", n);
    for (int n : {10'000, 100'000})
        ratio("BM_DecodeArchive", "BM_JsonParse", n);
    reportMainThreadStall();
    reportAcceptedLists();
    benchmark::Shutdown();
    return 0;
}
