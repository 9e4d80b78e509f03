/*
 * Feeds gzip streams, made on the spot with zlib, to the functions that unpack files, and compares
 * the files they leave behind. Inputs are written to a fresh temporary folder, unpacked once or
 * layer by layer, and read back; damaged and plain inputs run through the same tables as good
 * ones. For broken preconditions a recorder is created before the call and its messages are
 * compared afterwards. The last test uses buffers in memory in place of files.
 */
#include "kit_extras/data/GzipFiles.h"

#include "platform/Assert.h"
#include "tests/support/platform/RecordedAssertions.h"

#include <gtest/gtest.h>

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QRandomGenerator>
#include <QtCore/QTemporaryDir>

#include <zlib.h>

using namespace bw::data;

using testsupport::RecordedAssertions;

namespace {

QByteArray gzip(const QByteArray& data)
{
    z_stream stream{};
    // 15 is the largest window, and adding 16 makes zlib write a gzip header and trailer in place
    // of its own format.
    EXPECT_EQ(deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // The bound covers the worst case, so one call with Z_FINISH can write the whole stream;
    // anything less than Z_STREAM_END would mean that the buffer was too small.
    QByteArray out(qsizetype(deflateBound(&stream, uLong(data.size()))) + 32, Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    EXPECT_EQ(::deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return out;
}

QByteArray randomBytes(qsizetype size)
{
    // The fixed seed gives the same bytes on every run. They hardly compress, so the packed form
    // stays about as long as the data.
    QRandomGenerator generator(7);
    QByteArray out(size, Qt::Uninitialized);
    for (auto& c : out)
        c = char(generator.bounded(256));
    return out;
}

// Returns nothing because the ASSERT macros need a void function; a failure ends this helper only,
// not the test that called it.
void writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(data), data.size());
}

// A missing file reads as empty here, so the tests check existence separately.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(GzipFiles, InflatesFileToFile)
{
    QTemporaryDir dir;
    struct Case {
        const char* name;
        QByteArray source;
        bool ok;
        QByteArray destination; // what the destination holds afterwards
    };
    const QByteArray big = randomBytes(200000);
    const QByteArray packedBig = gzip(big);
    const Case cases[] = {
        {"small", gzip("hello"), true, "hello"},
        {"empty-content", gzip({}), true, {}},
        {"big", packedBig, true, big},
        {"truncated", packedBig.left(packedBig.size() / 2), false, {}},
        {"not-gzip", "plain text", false, {}},
        {"empty-file", {}, false, {}},
    };
    for (const auto& c : cases) {
        const QString from = dir.filePath(QString::fromLatin1(c.name) + ".gz");
        const QString to = dir.filePath(QString::fromLatin1(c.name));
        writeFile(from, c.source);
        EXPECT_EQ(inflateGzipAtPath(from, to), c.ok) << c.name;
        // The destination is created even when unpacking fails, so a caller can't take its
        // existence for success.
        EXPECT_TRUE(QFile::exists(to)) << c.name;
        if (c.ok) {
            EXPECT_EQ(readFile(to), c.destination) << c.name;
        }
    }
    // A truncated stream leaves the part written so far.
    EXPECT_GT(readFile(dir.filePath("truncated")).size(), 0);
    // What was written before the break must be a true beginning of the data, without garbage at
    // the end.
    EXPECT_EQ(readFile(dir.filePath("truncated")), big.left(readFile(dir.filePath("truncated")).size()));
}

TEST(GzipFiles, BrokenPreconditionsTouchNoFile)
{
    QTemporaryDir dir;
    const QString source = dir.filePath("a.gz");
    const QString existing = dir.filePath("exists");
    writeFile(source, gzip("x"));
    writeFile(existing, "keep");
    struct Case {
        QString from, to, message;
    };
    const Case cases[] = {
        {"", dir.filePath("o1"), "0 < [inFromPath length]"},
        {source, "", "0 < [inToPath length]"},
        {dir.filePath("missing"), dir.filePath("o2"),
         QStringLiteral("File must exists and must not be a dir at %1").arg(dir.filePath("missing"))},
        {dir.path(), dir.filePath("o3"), QStringLiteral("File must exists and must not be a dir at %1").arg(dir.path())},
        {source, existing, QStringLiteral("File must not exists at %1").arg(existing)},
    };
    for (const auto& c : cases) {
        // A new recorder for each row, so exactly one message is expected: the first broken
        // condition stops the call.
        RecordedAssertions recorded;
        EXPECT_FALSE(inflateGzipAtPath(c.from, c.to));
        EXPECT_EQ(recorded.messages, QStringList{c.message});
    }
    EXPECT_EQ(readFile(existing), "keep");
    // Only the two files made above; none of the destinations o1 to o3 was created.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);
}

TEST(GzipFiles, RemovesEveryLayer)
{
    QTemporaryDir dir;
    struct Case {
        const char* name;
        QByteArray source;
        bool ok;
        bool destinationExists;
        QByteArray destination;
    };
    // Input that is not gzip counts as success with zero layers and makes no destination. The two
    // magic bytes alone are too short to be taken for gzip, whereas a longer start followed by
    // junk is tried, fails and leaves a destination.
    const Case cases[] = {
        {"twice", gzip(gzip("layered")), true, true, "layered"},
        {"three", gzip(gzip(gzip("deep"))), true, true, "deep"},
        {"once", gzip("one"), true, true, "one"},
        {"plain", "not compressed", true, false, {}},
        {"short", "\x1f\x8b", true, false, {}},
        {"broken", QByteArray("\x1f\x8b\x08") + QByteArray(20, 'x'), false, true, {}},
    };
    for (const auto& c : cases) {
        const QString from = dir.filePath(QString::fromLatin1(c.name) + ".gz");
        const QString name = QStringLiteral("qv-gzip-test-%1").arg(QString::fromLatin1(c.name));
        const QString to = dir.filePath(name);
        writeFile(from, c.source);
        EXPECT_EQ(inflateGzipWhilePossibleAtPath(from, to), c.ok) << c.name;
        EXPECT_EQ(QFile::exists(to), c.destinationExists) << c.name;
        if (c.ok && c.destinationExists) {
            EXPECT_EQ(readFile(to), c.destination) << c.name;
        }
        // Intermediate layers are left in the system's temporary folder, named by layer number and
        // destination name. Removing one that was never made does no harm.
        QFile::remove(QDir(QDir::tempPath()).filePath(QStringLiteral("0_%1").arg(name)));
        QFile::remove(QDir(QDir::tempPath()).filePath(QStringLiteral("1_%1").arg(name)));
    }
    // Gzipped twice: one intermediate file in the temporary folder.
    const QString to = dir.filePath("qv-gzip-test-intermediate");
    writeFile(dir.filePath("i.gz"), gzip(gzip("mid")));
    ASSERT_TRUE(inflateGzipWhilePossibleAtPath(dir.filePath("i.gz"), to));
    const QString intermediate = QDir(QDir::tempPath()).filePath("0_qv-gzip-test-intermediate");
    // The first pass takes off the outer layer, so the file holds the inner gzip stream. Comparing
    // bytes works because packing the same data twice gives the same result.
    EXPECT_EQ(readFile(intermediate), gzip("mid"));
    EXPECT_FALSE(QFile::exists(QDir(QDir::tempPath()).filePath("1_qv-gzip-test-intermediate")));
    QFile::remove(intermediate);
}

TEST(OutputStream, WritesWholeBuffers)
{
    for (const QByteArray& data : {QByteArray(), QByteArray("abc"), randomBytes(1000000)}) {
        QBuffer buffer;
        ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
        EXPECT_TRUE(bw::outputstream::writeData(buffer, data));
        EXPECT_EQ(buffer.data(), data);
    }
    // This buffer was never opened, so writing a byte fails with an error text, while writing
    // nothing succeeds because no write is needed.
    QBuffer closed;
    QString error;
    EXPECT_FALSE(bw::outputstream::writeData(closed, "x", &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(bw::outputstream::writeData(closed, {}, &error));
}
