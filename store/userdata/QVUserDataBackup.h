#pragma once
// The notes and stages the user gave transactions, kept in a file of their own beside the store
// ("QuorvelUserData.data") so that they survive a lost or rebuilt store. Every save of the store
// copies the changed ones in and writes the file; applying a transaction's details reads its note back.
//
// A file that cannot be read (damaged, of a newer format, wrongly typed) is rejected whole and the
// backup starts empty; the rejected file is kept: the first write moves it aside under a name with
// ".damaged-" and a time stamp instead of overwriting it. Main thread only (the shared instance reads
// its file on a thread of its own; the first use waits for it).

#include "store/entities/QVStageValues.h"
#include "store/userdata/UserDataFile.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <vector>

class QVPayPalTransaction;

// Keys of a record (the names of the backup's dictionary).
inline const QString kQVUserDateBackupKeyNote = QStringLiteral("note");
inline const QString kQVUserDateBackupKeyNoteChangeDate = QStringLiteral("noteChangeDate");

// One transaction's user data as the store holds it.
struct QVUserDataSource {
    QString transactionID;
    QVAttributedText note;
    QString searchableNote; // the note's plain text
    std::optional<std::int64_t> noteChangeDate;
    QString stage;
    std::optional<std::int64_t> stageChangeDate;
};

class QVUserDataBackup {
public:
    using Record = qv::userdata::Record;
    using UserData = qv::userdata::UserData;
    using PathProvider = std::function<QString()>;

    // The process-wide instance, made at the first call; making it starts reading the file, which the
    // launch does early so that the read runs beside the store's opening.
    static QVUserDataBackup& sharedQVUserDataBackup();
    // Where the shared instance reads and writes (asked again at every write). Set before the first
    // use; the default is the file in the application's folder, in its "Mountpoint" sub-folder while
    // a legacy encrypted image is in use.
    static void setSharedPathProvider(PathProvider provider);
    static QString defaultPathToUserDataBackup();

    // Reads the file at provider() when it exists: at once, or on a thread of its own until the first
    // use of what it holds.
    enum class Reading { Now, InBackground };
    explicit QVUserDataBackup(PathProvider provider, Reading reading = Reading::Now);
    ~QVUserDataBackup();
    QVUserDataBackup(const QVUserDataBackup&) = delete;
    QVUserDataBackup& operator=(const QVUserDataBackup&) = delete;

    QString pathToUserDataBackup() const;
    std::int64_t dateOfNewestInformation() const;

    // Copies the notes and stages of these transactions in; see the rules in the source.
    void addUserDataForTransactions(const QList<QVUserDataSource>& transactions);
    // The same for store transactions (their additional information); ones without it count as
    // having no note and no stage.
    void addUserDataForTransactions(const std::vector<std::shared_ptr<QVPayPalTransaction>>& transactions);
    static QVUserDataSource userDataSource(const QVPayPalTransaction& transaction);
    // A copy of the record, or nothing.
    std::optional<Record> transactionDictForTransactionID(const QString& transactionID) const;

    // Writes the whole backup atomically. False with a message when it could not be written.
    bool save(QString* error = nullptr);
    // The same, with the encoding and writing on the writer's thread: the main thread only takes a
    // copy that shares the data. False with a message when the write cannot even be started; a write
    // that fails later is logged. Writes are done in the order asked for, the last one wins.
    bool saveInBackground(QString* error = nullptr);
    // Blocks until every backup write of the process asked for so far is on disk (at quit, before the
    // folder holding the backup goes away).
    static void finishWrites();

    // Every record, the changes kept aside put in (which copies the records while a write holds them).
    const UserData& userData() const;
    void setUserData(UserData userData);
    // Why the file read at start was rejected; empty when it was read or did not exist.
    const QString& readError() const;

private:
    struct ReadResult {
        UserData userData;
        QString error;        // why the file could not be read
        QString rejectedPath; // a file to move aside at the first write
    };
    static ReadResult readFile(const QString& path);
    // Takes over the file's content once it has been read (waits for the reading thread).
    void finishReading() const;
    void take(ReadResult result) const;
    bool moveRejectedFileAside(const QString& path, QString* error);
    // The path to write to, its folder made and a rejected file moved aside; empty on failure.
    QString prepareWrite(QString* error);
    // The record to change: in the records themselves while no write holds them, otherwise a copy kept
    // aside, so that a change never copies every record on the main thread.
    Record& recordToChange(const QString& transactionID);
    // Puts the changes kept aside into the records: always, or only when no write holds them.
    enum class Fold { Always, WhenFree };
    void foldChanges(Fold when) const;

    PathProvider m_pathProvider;
    mutable std::future<ReadResult> m_reading;
    mutable UserData m_userData;
    mutable QHash<QString, Record> m_changes; // records changed while a write held m_userData's
    mutable QString m_readError;
    mutable QString m_rejectedPath; // the file that was rejected, until it has been moved aside
};
