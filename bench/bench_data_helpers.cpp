// Throughput of the byte-buffer helpers of bw::data against the library call they stand on, on the
// same input in the same run: Base64 against Qt's, digests against OpenSSL's one-shot EVP_Digest,
// zlib buffers against zlib's compress2/uncompress. Prints "ratio <operation>: ours / library" per
// operation and size at the end (1.0 = no overhead). Run with --benchmark_repetitions=5 on a busy
// machine; the fastest repetition of each counts.
#include "bench/RatioReporter.h"

#include "kit_extras/data/DataExtensions.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <QtCore/QByteArray>
#include <QtCore/QRandomGenerator>
#include <QtCore/QString>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

// Registers two benchmarks for each operation and input size, one calling bw::data and one calling
// the library, and compares their times once all have run. A benchmark fetches its input from a
// cache that is filled on first use, then calls its body in the timed loop, where a false result
// ends it with an error. The two halves meet again only through their names, so the "/ours" and
// "/library" endings given at registration must match what main() looks for.
QByteArray randomBytes(qsizetype size)
{
    // The fixed seed gives the same bytes in every run, so figures from separate runs stay
    // comparable.
    QRandomGenerator generator(42);
    QByteArray out(size, Qt::Uninitialized);
    for (auto& c : out)
        c = char(generator.bounded(256));
    return out;
}

// Text like an exported transaction list: compresses about as well as the program's real data.
QByteArray csvLikeText(qsizetype size)
{
    QByteArray out;
    // Whole rows are appended until the size is reached, so the last one can run past it. A row is
    // at most 79 bytes, which the extra 200 hold without a reallocation.
    out.reserve(size + 200);
    for (int i = 0; out.size() < size; ++i) {
        // The moduli vary the fields with different periods. Row 30 gets day 3, minute 40, payment
        // 37564 (237570 % 100003) and the amount 1110.30. The product i * 7919 fits an int up to i
        // = 271,181, and 4 MiB needs fewer than 62,000 rows.
        out += "2024-03-" + QByteArray::number(1 + i % 28) + " 10:" + QByteArray::number(10 + i % 50) + ":00,\"Payment " +
               QByteArray::number(i * 7919 % 100003) + "\",buyer" + QByteArray::number(i % 977) +
               "@example.com,EUR," + QByteArray::number((i * 37) % 10000) + "." + QByteArray::number(i % 100) +
               ",Completed\n";
    }
    // Cuts the last row wherever the size falls: the bodies compare against this exact length, and
    // the throughput is computed from it.
    out.truncate(size);
    return out;
}

// Everything one size needs. The encoded and deflated members are derived from random and text, so
// the decoding bodies can check their result against the length of the original.
struct Inputs {
    QByteArray random;
    QByteArray text;
    QString base64Text;      // of random, with line breaks, as bw::data writes it
    QByteArray base64Latin1; // the same text as bytes, for Qt's decoder
    QByteArray deflated;     // of text
};

const Inputs& inputs(qsizetype size)
{
    // Entries of a std::map stay where they are when others are added, so the returned references
    // remain valid. Access is not locked, which suits benchmarks registered without extra threads.
    static std::map<qsizetype, Inputs> cache;
    auto it = cache.find(size);
    if (it == cache.end()) {
        Inputs in;
        in.random = randomBytes(size);
        in.text = csvLikeText(size);
        in.base64Text = bw::data::base64EncodedString(in.random);
        in.base64Latin1 = in.base64Text.toLatin1();
        // In/out value: compress2 reads it as the room available and writes back the bytes used.
        // compressBound gives the worst case, so even incompressible input would fit.
        uLongf length = compressBound(uLong(size));
        in.deflated.resize(qsizetype(length));
        compress2(reinterpret_cast<Bytef*>(in.deflated.data()), &length,
                  reinterpret_cast<const Bytef*>(in.text.constData()), uLong(size), Z_DEFAULT_COMPRESSION);
        // Drops the unused tail, so that both inflaters are given exactly the compressed stream.
        in.deflated.resize(qsizetype(length));
        it = cache.emplace(size, std::move(in)).first;
    }
    return it->second;
}

using Body = std::function<bool(const Inputs&)>;

// Names take the form "sha1/1024/ours" and "sha1/1024/library". Nothing is measured here: the
// bodies are stored and run later from main().
void registerPair(const std::string& operation, qsizetype size, Body ours, Body library)
{
    for (const auto& [side, body] : {std::pair{std::string("ours"), ours}, std::pair{std::string("library"), library}}) {
        const std::string name = operation + "/" + std::to_string(size) + "/" + side;
        // The body is copied into the lambda because the list being iterated is gone by the time
        // the benchmark runs.
        benchmark::RegisterBenchmark(name.c_str(), [body = body, size](benchmark::State& state) {
            // Fetched before the loop, so building the input on first use is not timed.
            const Inputs& in = inputs(size);
            for (auto _ : state) {
                if (!body(in)) {
                    // SkipWithError does not leave the loop by itself, hence the break.
                    state.SkipWithError("operation failed");
                    break;
                }
            }
            // Counts the size of the plain data for every operation, also when the body reads
            // Base64 or compressed input.
            state.SetBytesProcessed(state.iterations() * size);
        });
    }
}

// Writes into a stack buffer, while the bw::data functions return a QByteArray, so the cost of
// producing that array counts towards our side of the ratio. EVP_Digest returns 1 on success.
bool evpDigest(const QByteArray& data, const EVP_MD* md)
{
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    const int ok = EVP_Digest(data.constData(), size_t(data.size()), out, &length, md, nullptr);
    benchmark::DoNotOptimize(out);
    return ok == 1;
}

void registerAll()
{
    // At 1 KiB the fixed cost of a call weighs most; at 4 MiB the work per byte does.
    for (const qsizetype size : {qsizetype(1024), qsizetype(4) << 20}) {
        registerPair(
            "base64-encode", size,
            [](const Inputs& in) {
                const QString text = bw::data::base64EncodedString(in.random);
                // Makes the result count as used, so the compiler cannot drop the work that
                // produced it.
                benchmark::DoNotOptimize(text.constData());
                return !text.isEmpty();
            },
            [](const Inputs& in) {
                const QByteArray text = in.random.toBase64();
                benchmark::DoNotOptimize(text.constData());
                return !text.isEmpty();
            });
        // The same result type from Qt: its Base64 bytes made into a text (without line breaks).
        registerPair(
            "base64-encode-as-text", size,
            [](const Inputs& in) {
                const QString text = bw::data::base64EncodedString(in.random);
                benchmark::DoNotOptimize(text.constData());
                return !text.isEmpty();
            },
            [](const Inputs& in) {
                const QString text = QString::fromLatin1(in.random.toBase64());
                benchmark::DoNotOptimize(text.constData());
                return !text.isEmpty();
            });
        registerPair(
            "base64-decode", size,
            [](const Inputs& in) {
                const auto data = bw::data::dataFromBase64String(in.base64Text);
                benchmark::DoNotOptimize(data);
                return data && data->size() == in.random.size();
            },
            [](const Inputs& in) {
                // By default fromBase64 skips characters outside the alphabet, so the line breaks
                // in the input do no harm.
                const QByteArray data = QByteArray::fromBase64(in.base64Latin1);
                benchmark::DoNotOptimize(data.constData());
                return data.size() == in.random.size();
            });
        // Pairs each digest function with the getter of the matching OpenSSL algorithm, so one
        // loop registers all four.
        const std::pair<const char*, std::pair<QByteArray (*)(const QByteArray&), const EVP_MD* (*)()>> digests[] = {
            {"md5", {bw::data::md5Digest, EVP_md5}},
            {"sha1", {bw::data::sha1Digest, EVP_sha1}},
            {"sha256", {bw::data::sha256Digest, EVP_sha256}},
            {"sha512", {bw::data::sha512Digest, EVP_sha512}},
        };
        for (const auto& [name, functions] : digests) {
            // Plain copies of the pointers: the lambdas outlive this table, and structured
            // bindings cannot be captured portably.
            const auto ours = functions.first;
            const auto md = functions.second;
            registerPair(
                name, size,
                [ours](const Inputs& in) {
                    const QByteArray digest = ours(in.random);
                    benchmark::DoNotOptimize(digest.constData());
                    return !digest.isEmpty();
                },
                [md](const Inputs& in) { return evpDigest(in.random, md()); });
        }
        registerPair(
            "deflate", size,
            [](const Inputs& in) {
                const auto data = bw::data::deflate(in.text);
                benchmark::DoNotOptimize(data);
                return data.has_value();
            },
            [](const Inputs& in) {
                // The worst-case buffer is allocated anew in each iteration, so the library side
                // pays for its output memory too. It is not shrunk afterwards.
                uLongf length = compressBound(uLong(in.text.size()));
                QByteArray out(qsizetype(length), Qt::Uninitialized);
                const int status = compress2(reinterpret_cast<Bytef*>(out.data()), &length,
                                             reinterpret_cast<const Bytef*>(in.text.constData()),
                                             uLong(in.text.size()), Z_DEFAULT_COMPRESSION);
                benchmark::DoNotOptimize(out.constData());
                return status == Z_OK;
            });
        registerPair(
            "inflate", size,
            [](const Inputs& in) {
                const auto data = bw::data::inflate(in.deflated);
                benchmark::DoNotOptimize(data);
                return data && data->size() == in.text.size();
            },
            [](const Inputs& in) {
                // zlib's own call is told the plain size; ours has to find it out.
                uLongf length = uLongf(in.text.size());
                QByteArray out(in.text.size(), Qt::Uninitialized);
                const int status = uncompress(reinterpret_cast<Bytef*>(out.data()), &length,
                                              reinterpret_cast<const Bytef*>(in.deflated.constData()),
                                              uLong(in.deflated.size()));
                benchmark::DoNotOptimize(out.constData());
                return status == Z_OK;
            });
    }
}

} // namespace

// Registration has to come before the run. The ratios are worked out afterwards from the times the
// reporter collected.
int main(int argc, char** argv)
{
    registerAll();
    benchmark::Initialize(&argc, argv);
    benchsupport::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    for (const auto& [name, time] : reporter.times) {
        const std::string suffix = "/ours";
        // The length is tested first because the subtraction is unsigned and would wrap for a name
        // shorter than the suffix.
        if (name.size() < suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        const std::string operation = name.substr(0, name.size() - suffix.size());
        const auto library = reporter.times.find(operation + "/library");
        // A command-line filter can leave out the library half; such an operation gets no ratio.
        // The test for a positive time avoids a division by zero.
        if (library != reporter.times.end() && library->second > 0)
            std::printf("ratio %s: %.3f\n", operation.c_str(), time / library->second);
    }
    benchmark::Shutdown();
    return 0;
}
