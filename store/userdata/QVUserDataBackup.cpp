/*
 * Holds the notes and stages of transactions in memory and keeps them in a file beside the store.
 * The file is read at construction, at once or on another thread, and the methods that need its
 * contents first wait for that read. Records may be shared with a write in progress, so changes
 * then collect in a separate table that lookups consult first and that is folded back later. Saves
 * move a file that could not be read aside, then hand both tables to the writer's queue.
 */
#include "store/userdata/QVUserDataBackup.h"

#include "platform/MainThread.h"
#include "store/delegate/QVAppDelegateServices.h"
#include "store/preferences/QVPreferencesManager.h"
#include "store/entities/QVAdditionalTransactionInfo.h"
#include "store/entities/QVPayPalTransaction.h"
#include "store/userdata/UserDataWriter.h"

#include "platform/Bundle.h"
#include "platform/Log.h"
#include "platform/PrivateFiles.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

namespace {

QVUserDataBackup::PathProvider& sharedPathProvider()
{
    static QVUserDataBackup::PathProvider provider;
    return provider;
}

// Whether changing the records would copy them all first (a write, or another copy, shares them).
bool heldByAWrite(const QHash<QString, QVUserDataBackup::Record>& records)
{
    // An empty QHash can report that it is not detached, though changing it copies nothing, hence
    // the second test.
    return !records.isDetached() && !records.isEmpty();
}

} // namespace

QVUserDataBackup& QVUserDataBackup::sharedQVUserDataBackup()
{
    QV_ASSERT_MAIN_THREAD();
    // The provider is looked up again at each request for the path, but the read starts here, on
    // the first call. A provider set later changes where saves go, not what was read.
    static QVUserDataBackup instance(
        [] {
            const PathProvider& provider = sharedPathProvider();
            return provider ? provider() : defaultPathToUserDataBackup();
        },
        Reading::InBackground);
    return instance;
}

void QVUserDataBackup::setSharedPathProvider(PathProvider provider)
{
    QV_ASSERT_MAIN_THREAD();
    sharedPathProvider() = std::move(provider);
}

QString QVUserDataBackup::defaultPathToUserDataBackup()
{
    // Inside the legacy image's mount folder while the store lives there.
    const QString name = QVPreferencesManager::sharedQVPreferencesManager().usesEncryptedDatabase()
                             ? QStringLiteral("Mountpoint/QuorvelUserData.data")
                             : QStringLiteral("QuorvelUserData.data");
    if (const QVAppDelegateServices* delegate = QVAppDelegateServices::current())
        return delegate->pathToApplicationSupportFolderFileWithName(name);
    return QDir(platform::Bundle::applicationSupportFolder()).filePath(name);
}

QVUserDataBackup::QVUserDataBackup(PathProvider provider, Reading reading) : m_pathProvider(std::move(provider))
{
    QV_ASSERT_MAIN_THREAD();
    // Made first, the writer outlives every backup, the shared one too, and so finishes its writes.
    qv::userdata::UserDataWriter::shared();
    const QString path = pathToUserDataBackup();
    // The path is worked out on the main thread, as its provider requires, and the task captures
    // only that string. readFile() therefore must not touch the object's members.
    if (reading == Reading::Now)
        take(readFile(path));
    else
        m_reading = std::async(std::launch::async, [path] { return readFile(path); });
}

QVUserDataBackup::~QVUserDataBackup()
{
    QV_ASSERT_MAIN_THREAD();
    // A read nobody asked for is waited for and its result dropped.
    if (m_reading.valid())
        m_reading.wait();
}

QString QVUserDataBackup::pathToUserDataBackup() const
{
    QV_ASSERT_MAIN_THREAD();
    return m_pathProvider ? m_pathProvider() : QString();
}

// Runs on either thread. A missing file or an empty path gives empty data without an error, as on
// a first launch; a folder in its place, a failure to open and undecodable contents give an error.
QVUserDataBackup::ReadResult QVUserDataBackup::readFile(const QString& path)
{
    ReadResult result;
    // What this process asked to write is read back, not what was on disk before.
    qv::userdata::UserDataWriter::shared().waitForAll();
    QFile file(path);
    if (path.isEmpty() || !file.exists())
        return result;
    if (!QFileInfo(path).isFile()) {
        result.error = QStringLiteral("%1 is not a file").arg(path);
        return result;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = file.errorString();
    } else {
        qv::userdata::DecodeResult decoded = qv::userdata::decode(file.readAll());
        if (decoded.data)
            result.userData = std::move(*decoded.data);
        else
            result.error = decoded.error;
    }
    // Remembered for any of these failures, so that the next save moves the file aside instead of
    // writing over it.
    if (!result.error.isEmpty())
        result.rejectedPath = path;
    return result;
}

void QVUserDataBackup::finishReading() const
{
    QV_ASSERT_MAIN_THREAD();
    // get() leaves the future invalid, so the result is taken over once and later calls return
    // immediately.
    if (m_reading.valid())
        take(m_reading.get());
}

void QVUserDataBackup::take(ReadResult result) const
{
    QV_ASSERT_MAIN_THREAD();
    m_changes.clear();
    if (result.error.isEmpty()) {
        m_userData = std::move(result.userData);
        return;
    }
    m_readError = result.error;
    m_rejectedPath = result.rejectedPath;
    // After a failed read the backup starts empty and stays usable; readError() tells the reason.
    m_userData = UserData();
    platform::logError(QStringLiteral("error reading the user data backup: %1").arg(m_readError));
}

const QVUserDataBackup::UserData& QVUserDataBackup::userData() const
{
    QV_ASSERT_MAIN_THREAD();
    finishReading();
    // The caller gets a reference to the one table, so pending changes must be in it, even if a
    // write still shares the records and folding copies them all.
    foldChanges(Fold::Always);
    return m_userData;
}

std::int64_t QVUserDataBackup::dateOfNewestInformation() const
{
    QV_ASSERT_MAIN_THREAD();
    finishReading();
    // No folding is needed: the date is updated in m_userData directly, even while records wait in
    // m_changes.
    return m_userData.dateOfNewestInformation;
}

void QVUserDataBackup::setUserData(UserData userData)
{
    QV_ASSERT_MAIN_THREAD();
    // The read must end first; otherwise its result would later replace the data set here. Pending
    // changes belong to the old data and are dropped with it.
    finishReading();
    m_changes.clear();
    m_userData = std::move(userData);
}

void QVUserDataBackup::foldChanges(Fold when) const
{
    if (m_changes.isEmpty())
        return;
    QHash<QString, Record>& records = m_userData.transactionDicts;
    if (when == Fold::WhenFree && heldByAWrite(records))
        return;
    // Each pending entry is a complete record, so replacing the stored one loses no field.
    for (auto it = m_changes.cbegin(); it != m_changes.cend(); ++it)
        records.insert(it.key(), it.value());
    m_changes.clear();
}

QVUserDataBackup::Record& QVUserDataBackup::recordToChange(const QString& transactionID)
{
    QHash<QString, Record>& records = m_userData.transactionDicts;
    // Once one change is pending, further ones go there too, even if the write has ended
    // meanwhile. A record updated directly would be hidden by its older pending copy, and the next
    // fold would overwrite it.
    if (m_changes.isEmpty() && !heldByAWrite(records))
        return records[transactionID];
    auto it = m_changes.find(transactionID);
    if (it == m_changes.end()) {
        const auto held = records.constFind(transactionID);
        // Starts from a copy of the stored record, so that changing only the note keeps the stage.
        // The returned reference holds only until the next insertion.
        it = m_changes.insert(transactionID, held != records.cend() ? *held : Record());
    }
    return *it;
}

const QString& QVUserDataBackup::readError() const
{
    QV_ASSERT_MAIN_THREAD();
    finishReading();
    return m_readError;
}

// For each transaction, in the order given, with N the newest date copied in so far:
// 1. its record, made empty when there is none (and kept even when nothing is copied);
// 2. a note whose plain text is not empty is copied with its change date, N moves to that date;
// 3. a stage other than none and "kQVAdditionalTransactionInfoTypeNew" likewise.
// A cleared note is not copied: the record keeps the last text and its date.
void QVUserDataBackup::addUserDataForTransactions(const QList<QVUserDataSource>& transactions)
{
    QV_ASSERT_MAIN_THREAD();
    finishReading();
    foldChanges(Fold::WhenFree);
    std::int64_t newest = m_userData.dateOfNewestInformation;
    // A date older than N does not pull it back: with N at 100, a note dated 90 is copied and N
    // stays 100, then a stage dated 120 makes it 120. A text without a date is copied too, leaving
    // the record undated and N unchanged.
    for (const QVUserDataSource& transaction : transactions) {
        // A record without an ID could never be found again.
        if (transaction.transactionID.isEmpty())
            continue;
        Record& record = recordToChange(transaction.transactionID);
        if (!transaction.searchableNote.isEmpty()) {
            record.note = transaction.note;
            record.noteChangeDate = transaction.noteChangeDate;
            if (transaction.noteChangeDate)
                newest = std::max(newest, *transaction.noteChangeDate);
        }
        if (!transaction.stage.isEmpty() && transaction.stage != kQVAdditionalTransactionInfoTypeNew) {
            record.stage = transaction.stage;
            record.stageChangeDate = transaction.stageChangeDate;
            if (transaction.stageChangeDate)
                newest = std::max(newest, *transaction.stageChangeDate);
        }
    }
    m_userData.dateOfNewestInformation = newest;
}

QVUserDataSource QVUserDataBackup::userDataSource(const QVPayPalTransaction& transaction)
{
    QVUserDataSource source;
    source.transactionID = transaction.transactionID();
    if (const auto info = transaction.additionalInfo()) {
        // Without an attributed note the searchable text stands in for it. A transaction without
        // additional information yields only its ID, which still creates an empty record.
        source.note = info->note().value_or(QVAttributedText{info->searchableNote(), QString()});
        source.searchableNote = info->searchableNote();
        if (const auto date = info->noteChangeDate())
            source.noteChangeDate = date->microseconds;
        source.stage = info->stage();
        if (const auto date = info->stageChangeDate())
            source.stageChangeDate = date->microseconds;
    }
    return source;
}

void QVUserDataBackup::addUserDataForTransactions(const std::vector<std::shared_ptr<QVPayPalTransaction>>& transactions)
{
    QV_ASSERT_MAIN_THREAD();
    QList<QVUserDataSource> sources;
    sources.reserve(qsizetype(transactions.size()));
    for (const auto& transaction : transactions) {
        if (transaction)
            sources.append(userDataSource(*transaction));
    }
    addUserDataForTransactions(sources);
}

std::optional<QVUserDataBackup::Record> QVUserDataBackup::transactionDictForTransactionID(
    const QString& transactionID) const
{
    QV_ASSERT_MAIN_THREAD();
    finishReading();
    // The pending copy is the newer one. Looking in both tables avoids a fold, and with it a copy
    // of the records.
    if (const auto changed = m_changes.constFind(transactionID); changed != m_changes.cend())
        return *changed;
    const auto it = m_userData.transactionDicts.constFind(transactionID);
    if (it == m_userData.transactionDicts.constEnd())
        return std::nullopt;
    return *it;
}

bool QVUserDataBackup::moveRejectedFileAside(const QString& path, QString* error)
{
    QV_ASSERT_MAIN_THREAD();
    // Nothing is moved when no read failed, when the path has changed since or when the file is
    // gone; the mark is then cleared and the write may go ahead.
    if (m_rejectedPath.isEmpty() || m_rejectedPath != path || !QFileInfo(path).isFile()) {
        m_rejectedPath.clear();
        return true;
    }
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = path + QStringLiteral(".damaged-") + stamp;
    // The stamp is exact to the second only, so a name already taken gets "-2", then "-3" and so
    // on.
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = path + QStringLiteral(".damaged-") + stamp + u'-' + QString::number(n);
    // On failure the mark stays set: this save is refused, the unreadable file is left where it
    // is, and the next save tries again.
    if (!QFile::rename(path, aside)) {
        if (error)
            *error = QStringLiteral("could not move the unreadable user data backup aside to %1").arg(aside);
        return false;
    }
    platform::logError(QStringLiteral("the unreadable user data backup was kept as %1").arg(aside));
    m_rejectedPath.clear();
    return true;
}

// The steps shared by both kinds of save; an empty result means failure. The read has to be
// finished first, because only then is it known whether the existing file was rejected.
QString QVUserDataBackup::prepareWrite(QString* error)
{
    QV_ASSERT_MAIN_THREAD();
    finishReading();
    const QString path = pathToUserDataBackup();
    if (path.isEmpty()) {
        if (error)
            *error = QStringLiteral("no path for the user data backup");
        return {};
    }
    if (!moveRejectedFileAside(path, error))
        return {};
    if (!platform::makePrivateFolder(QFileInfo(path).absolutePath(), error))
        return {};
    return path;
}

bool QVUserDataBackup::save(QString* error)
{
    const QString path = prepareWrite(error);
    if (path.isEmpty())
        return false;
    // Through the writer's queue, so that it lands after any write asked for before.
    qv::userdata::UserDataWriter& writer = qv::userdata::UserDataWriter::shared();
    // Records and pending changes are passed separately, so nothing has to be folded before a
    // save. Waiting for this write yields its error text, empty on success.
    const QString failure = writer.wait(writer.write(path, m_userData, m_changes));
    if (!failure.isEmpty() && error)
        *error = failure;
    return failure.isEmpty();
}

// True means only that the write was queued. A failure of the write itself is not reported to this
// caller, unlike in save().
bool QVUserDataBackup::saveInBackground(QString* error)
{
    const QString path = prepareWrite(error);
    if (path.isEmpty())
        return false;
    qv::userdata::UserDataWriter::shared().write(path, m_userData, m_changes);
    return true;
}

void QVUserDataBackup::finishWrites()
{
    qv::userdata::UserDataWriter::shared().waitForAll();
}
