/*
 * Supplies what updater tests need: signing keys, program folders, archives made by real tools or
 * byte by byte, tree snapshots, and windows without a screen. A release is built by writing a
 * program folder, letting the test alter it, and zipping the staging folder. The scripted windows
 * write what they are told into shared records, which the test reads and through which it presses
 * the buttons.
 */
#include "tests/support/updater/UpdaterTestSupport.h"

#include "platform/UserDefaults.h"

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <unistd.h>
#include <zlib.h>

#include <stdexcept>

namespace testsupport {

// Makes a new key pair for each object and throws when OpenSSL cannot, so a constructed object
// always holds a key for the destructor to free.
Ed25519KeyPair::Ed25519KeyPair()
{
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
    EVP_PKEY* key = nullptr;
    if (!ctx || EVP_PKEY_keygen_init(ctx) != 1 || EVP_PKEY_keygen(ctx, &key) != 1)
        throw std::runtime_error("cannot make an Ed25519 key");
    EVP_PKEY_CTX_free(ctx);
    m_key = key;
}

Ed25519KeyPair::~Ed25519KeyPair()
{
    EVP_PKEY_free(static_cast<EVP_PKEY*>(m_key));
}

QByteArray Ed25519KeyPair::publicKeyPem() const
{
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PUBKEY(bio, static_cast<EVP_PKEY*>(m_key));
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    // The data pointer belongs to the BIO, so the bytes are copied before it is freed.
    QByteArray pem(data, length);
    BIO_free(bio);
    return pem;
}

QString Ed25519KeyPair::sign(const QByteArray& bytes) const
{
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    unsigned char signature[64];
    size_t length = sizeof signature;
    // The digest stays null because Ed25519 does its own hashing; it also has to sign the message
    // in one call, not in pieces.
    EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, static_cast<EVP_PKEY*>(m_key));
    EVP_DigestSign(ctx, signature, &length, reinterpret_cast<const unsigned char*>(bytes.constData()),
                   size_t(bytes.size()));
    EVP_MD_CTX_free(ctx);
    // The 64 signature bytes become 88 base64 characters.
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(signature), qsizetype(length)).toBase64());
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened and an empty file both give an empty array.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    // Missing parent folders are made first, since opening a file for writing does not create
    // them.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QString writeProgramFolder(const QString& parent, const QString& name, const QString& versionString,
                           int bundleVersion, const QByteArray& marker)
{
    const QString folder = parent + u'/' + name;
    writeFile(folder + QStringLiteral("/quorvel"), "#!/bin/sh\nexit 0\n");
    // The script must be executable to count as a program that can be started; it does nothing and
    // exits with 0.
    QFile::setPermissions(folder + QStringLiteral("/quorvel"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup);
    const QVariantMap info{{"CFBundleName", name},
                           {"CFBundleDisplayName", name},
                           {"CFBundleShortVersionString", versionString},
                           {"CFBundleVersion", QString::number(bundleVersion)}};
    writeFile(folder + QStringLiteral("/resources/Info.plist"), platform::writeXmlPropertyList(info));
    // The marker's bytes let a test tell which copy of the program is in place after an update.
    writeFile(folder + QStringLiteral("/marker"), marker);
    return folder;
}

QByteArray zipProgramRelease(const QString& staging, const QString& name, const QString& versionString,
                             int bundleVersion, const QByteArray& marker,
                             const std::function<void(const QString& staging)>& tweak)
{
    writeProgramFolder(staging, name, versionString, bundleVersion, marker);
    // The tweak runs after the folder is written and before it is zipped, so its changes end up in
    // the archive.
    if (tweak)
        tweak(staging);
    // The archive lies beside the staging folder, not in it: /tmp/a gives /tmp/a.zip, so it never
    // packs itself.
    const QString archive = staging + QStringLiteral(".zip");
    return zipFolder(staging, archive) ? readFile(archive) : QByteArray();
}

namespace {

bool runTool(const QString& program, const QStringList& arguments, const QString& workingDirectory = {})
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    if (!workingDirectory.isEmpty())
        process.setWorkingDirectory(workingDirectory);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start();
    // Success needs all three: an end within two minutes, no crash, and exit code 0. A tool that
    // is not installed fails at the wait.
    return process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace

bool zipFolder(const QString& folder, const QString& archive, bool keepLinks)
{
    QStringList arguments{QStringLiteral("-q"), QStringLiteral("-r")};
    // With -y zip stores symbolic links as links; without it, it stores the files they point to.
    if (keepLinks)
        arguments << QStringLiteral("-y");
    // The tool runs inside the folder, so a relative archive path would be resolved there instead
    // of where the caller meant. Packing \".\" keeps the folder's own name out of the entries.
    arguments << QFileInfo(archive).absoluteFilePath() << QStringLiteral(".");
    return runTool(QStringLiteral("zip"), arguments, folder);
}

bool makeSquashfsImage(const QString& folder, const QString& image)
{
    // Without -noappend an image that already exists would be added to instead of replaced.
    return runTool(QStringLiteral("mksquashfs"),
                   {folder, image, QStringLiteral("-quiet"), QStringLiteral("-noappend"), QStringLiteral("-no-progress")});
}

// Maps each path relative to the root to a text of its content and permissions, so two snapshots
// compare equal only when names, bytes, modes and link targets match. Folders carry a trailing
// slash in their key.
QMap<QString, QByteArray> snapshotTree(const QString& root)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    const QDir base(root);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        const QString relative = base.relativeFilePath(path);
        // Links are tested first because isDir() follows them and would report a link to a folder
        // as a folder.
        if (info.isSymLink())
        {
            QByteArray target(4096, '\0');
            const ssize_t n = readlink(QFile::encodeName(path).constData(), target.data(), size_t(target.size()));
            // readlink() adds no terminating zero, so its count sets the length; a failure leaves
            // just the arrow.
            files.insert(relative, "-> " + target.left(n < 0 ? 0 : n));
        }
        else if (info.isDir())
            files.insert(relative + u'/', QByteArray::number(int(info.permissions())));
        else
            files.insert(relative, readFile(path) + "|" + QByteArray::number(int(info.permissions())));
    }
    return files;
}

QByteArray makeZip(const std::vector<std::pair<QByteArray, QByteArray>>& entries)
{
    // Stored (uncompressed) entries: enough for listing and unpacking tests.
    QByteArray zip;
    // The central directory is gathered alongside the entries, because it must follow all of them
    // and needs each one's offset.
    QByteArray central;
    // ZIP numbers are little-endian: 0x031e is written as 1e 03.
    auto le16 = [](QByteArray& out, quint16 v) { out.append(char(v & 0xff)).append(char(v >> 8)); };
    auto le32 = [](QByteArray& out, quint32 v) {
        for (int i = 0; i < 4; ++i)
            out.append(char((v >> (8 * i)) & 0xff));
    };
    for (const auto& [name, data] : entries) {
        const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size())));
        // Taken before the local header is written. For a first entry \"a\" holding \"hi\", the
        // header's 30 bytes, the name and the data make 33, so the second entry starts at offset
        // 33.
        const quint32 offset = quint32(zip.size());
        le32(zip, 0x04034b50);
        le16(zip, 10), le16(zip, 0), le16(zip, 0), le16(zip, 0), le16(zip, 0);
        // Both sizes are the same because stored data is not compressed.
        le32(zip, crc), le32(zip, quint32(data.size())), le32(zip, quint32(data.size()));
        le16(zip, quint16(name.size())), le16(zip, 0);
        zip += name + data;
        le32(central, 0x02014b50);
        le16(central, 0x031e), le16(central, 10), le16(central, 0), le16(central, 0), le16(central, 0),
            le16(central, 0);
        le32(central, crc), le32(central, quint32(data.size())), le32(central, quint32(data.size()));
        le16(central, quint16(name.size())), le16(central, 0), le16(central, 0), le16(central, 0), le16(central, 0);
        // The upper half of the external attributes holds the Unix mode, here a regular file with
        // permissions 0644.
        le32(central, quint32(0100644) << 16);
        le32(central, offset);
        central += name;
    }
    // Must be read before the directory is appended, as the end record points to where the
    // directory starts.
    const quint32 centralOffset = quint32(zip.size());
    zip += central;
    le32(zip, 0x06054b50);
    le16(zip, 0), le16(zip, 0), le16(zip, quint16(entries.size())), le16(zip, quint16(entries.size()));
    le32(zip, quint32(central.size())), le32(zip, centralOffset), le16(zip, 0);
    return zip;
}

// ----- scripted windows ----------------------------------------------------------------------------

namespace {

// Keeps its whole state in the shared record, so a test can still read it after the updater has
// destroyed the alert.
class ScriptedAlert : public BWUpdateAlert {
public:
    explicit ScriptedAlert(std::shared_ptr<ScriptedUpdaterWindows::AlertRecord> record) : m_record(std::move(record)) {}
    void show(const QString& startButtonTitle, std::function<void(int)> finished) override
    {
        m_record->startButtonTitle = startButtonTitle;
        // Kept but not called here: the test calls it with the result it wants to act out. Closing
        // the alert does not call it either.
        m_record->finished = std::move(finished);
        m_record->visible = true;
    }
    bool isVisible() const override { return m_record->visible; }
    void bringToFront() override { ++m_record->frontRequests; }
    void close() override { m_record->visible = false; }

private:
    std::shared_ptr<ScriptedUpdaterWindows::AlertRecord> m_record;
};

// Works like the alert, with lists for titles, button titles and status texts so that a test can
// check their order, while progress and button state keep just the latest value.
class ScriptedPanel : public BWUpdaterStatusPanel {
public:
    explicit ScriptedPanel(std::shared_ptr<ScriptedUpdaterWindows::PanelRecord> record) : m_record(std::move(record)) {}
    void show() override { m_record->visible = true; }
    bool isVisible() const override { return m_record->visible; }
    void bringToFront() override { ++m_record->frontRequests; }
    void close() override { m_record->visible = false; }
    void beginActionWithTitle(const QString& title, double maxProgressValue, const QString& statusText) override
    {
        m_record->titles.append(title);
        m_record->maxProgress = maxProgressValue;
        m_record->statusTexts.append(statusText);
        // Called after the title, maximum and status text are stored, so the callback sees the new
        // step in the record.
        if (m_record->onTitle)
            m_record->onTitle(title);
    }
    void setButtonTitle(const QString& title, std::function<void()> action, bool isDefault) override
    {
        m_record->buttonTitles.append(title);
        // Replaces the earlier action; the test runs it from the record to press the button.
        m_record->action = std::move(action);
        m_record->buttonIsDefault = isDefault;
    }
    void setButtonEnabled(bool enabled) override { m_record->buttonEnabled = enabled; }
    void setProgressValue(double value) override { m_record->progress = value; }
    void setMaxProgressValue(double value) override { m_record->maxProgress = value; }
    void setStatusText(const QString& text) override { m_record->statusTexts.append(text); }

private:
    std::shared_ptr<ScriptedUpdaterWindows::PanelRecord> m_record;
};

} // namespace

std::unique_ptr<BWUpdateAlert> ScriptedUpdaterWindows::makeUpdateAlert(const BWUpdaterReleasePtr& release)
{
    auto record = std::make_shared<AlertRecord>();
    record->release = release;
    // The list and the window share the record, and the newest alert is the last in the list.
    alerts.push_back(record);
    return std::make_unique<ScriptedAlert>(record);
}

std::unique_ptr<BWUpdaterStatusPanel> ScriptedUpdaterWindows::makeStatusPanel()
{
    auto record = std::make_shared<PanelRecord>();
    // The callback is copied when the panel is made, so a test must set onPanelTitle before that;
    // a later change reaches only later panels.
    record->onTitle = onPanelTitle;
    panels.push_back(record);
    return std::make_unique<ScriptedPanel>(record);
}

} // namespace testsupport
