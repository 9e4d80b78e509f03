// Gzip inflation throughput of bw::data::inflateGzip against a bare zlib inflate loop over the same
// data in the same run. Prints the ratio of the two times (1.0 = no overhead).
#include "bench/RatioReporter.h"

#include "kit/DataZlib.h"
#include "tests/support/kit/GzipTestData.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <QtCore/QByteArray>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

namespace {

// A release-feed-like document: many similar items with varying text, about 4 MB.
const QByteArray& plainFeed()
{
    // Built on the first call and kept for the life of the process, so the references handed out
    // stay valid and a benchmark that calls this before its loop doesn't time the building.
    static const QByteArray feed = [] {
        QByteArray xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rss version=\"2.0\"><channel>\n";
        for (int i = 0; i < 12000; ++i) {
            // Each value depends on i alone, so every run compresses the same bytes. The
            // multiplier scatters the fix numbers: i = 1 gives 7919, i = 2 gives 15838 % 10007 =
            // 5831. The minute stays within 10 to 59, so it always has two digits.
            xml += "<item><title>Version 1." + QByteArray::number(i) + "</title><pubDate>Mon, " +
                   QByteArray::number(1 + i % 28) + " Jan 2024 10:" + QByteArray::number(10 + i % 50) +
                   ":00 +0000</pubDate><description><![CDATA[<ul><li>Fix " + QByteArray::number(i * 7919 % 10007) +
                   "</li><li>Faster downloads of transaction details</li></ul>]]></description>"
                   "<enclosure url=\"https://downloads.example.com/Quorvel_" + QByteArray::number(i) +
                   ".zip\" length=\"" + QByteArray::number(1000000 + i * 37) + "\" type=\"application/octet-stream\"/></item>\n";
        }
        return xml + "</channel></rss>\n";
    }();
    return feed;
}

const QByteArray& compressedFeed()
{
    static const QByteArray gz = testsupport::gzipCompress(plainFeed(), 6);
    return gz;
}

void BM_BareZlibInflate(benchmark::State& state)
{
    const QByteArray& gz = compressedFeed();
    // Sized to the exact plain length and allocated once outside the loop, so the baseline pays
    // for no growth or allocation of its output.
    QByteArray out(plainFeed().size(), '\0');
    for (auto _ : state) {
        // The zeroed struct matters: null allocator fields make zlib use its own, and they must be
        // set before inflateInit2.
        z_stream stream{};
        inflateInit2(&stream, 15 + 16);
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gz.constData()));
        stream.avail_in = uInt(gz.size());
        stream.next_out = reinterpret_cast<Bytef*>(out.data());
        stream.avail_out = uInt(out.size());
        // All input and enough output space are at hand, so one call must finish the stream. Any
        // other status is a failure, including the one for a full output buffer. SkipWithError
        // doesn't leave the loop body, so inflateEnd still frees the state.
        if (inflate(&stream, Z_FINISH) != Z_STREAM_END)
            state.SkipWithError("inflate failed");
        inflateEnd(&stream);
        benchmark::DoNotOptimize(out.data());
    }
    // Counts plain bytes, not compressed ones, as the other two benchmarks do, so the three rates
    // compare directly.
    state.SetBytesProcessed(state.iterations() * plainFeed().size());
}
BENCHMARK(BM_BareZlibInflate)->Unit(benchmark::kMillisecond);

void BM_InflateGzip(benchmark::State& state)
{
    const QByteArray& gz = compressedFeed();
    for (auto _ : state) {
        std::optional<QByteArray> out = bw::data::inflateGzip(gz);
        // An empty optional is a failure, and the size check also catches output that was cut
        // short. The result is created and destroyed inside the timed loop, unlike the baseline's
        // buffer.
        if (!out || out->size() != plainFeed().size())
            state.SkipWithError("inflateGzip failed");
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(state.iterations() * plainFeed().size());
}
BENCHMARK(BM_InflateGzip)->Unit(benchmark::kMillisecond);

void BM_InflateGzipWhilePossible(benchmark::State& state)
{
    const QByteArray& gz = compressedFeed();
    for (auto _ : state) {
        std::optional<QByteArray> out = bw::data::inflateGzipWhilePossible(gz);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(state.iterations() * plainFeed().size());
}
BENCHMARK(BM_InflateGzipWhilePossible)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchsupport::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto base = reporter.times.find("BM_BareZlibInflate");
    // A command-line filter can leave the baseline out, and then there is nothing to divide by and
    // no ratios are printed. With a baseline of 4 and another time of 5, the line reads 1.250.
    if (base != reporter.times.end() && base->second > 0) {
        std::printf("\n%zu bytes plain, %zu bytes compressed\n", size_t(plainFeed().size()), size_t(compressedFeed().size()));
        for (const auto& [name, time] : reporter.times)
            if (name != base->first)
                std::printf("ratio %s / BM_BareZlibInflate: %.3f\n", name.c_str(), time / base->second);
    }
    benchmark::Shutdown();
    return 0;
}
