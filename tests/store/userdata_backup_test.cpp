#include "store/userdata/QVUserDataBackup.h"

#include "platform/Log.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <optional>

#include <sys/stat.h>

namespace {

class UserDataBackupTest : public ::testing::Test {
protected:
    QString path() const { return m_dir.filePath(QStringLiteral("Quorvel/QuorvelUserData.data")); }
    QVUserDataBackup::PathProvider provider() const
    {
        return [p = path()] { return p; };
    }
    void writeFile(const QByteArray& bytes) const
    {
        QDir().mkpath(QFileInfo(path()).absolutePath());
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QStringList filesBeside() const { return QDir(QFileInfo(path()).absolutePath()).entryList(QDir::Files, QDir::Name); }

    static QVUserDataSource note(const char* id, const char* text, std::int64_t date)
    {
        QVUserDataSource source;
        source.transactionID = QString::fromLatin1(id);
        source.note = QVAttributedText{QString::fromUtf8(text), QString()};
        source.searchableNote = QString::fromUtf8(text);
        source.noteChangeDate = date;
        return source;
    }

    // Every case paired with each way of reading the file.
    template <typename Case, size_t N>
    static std::vector<std::pair<Case, QVUserDataBackup::Reading>> casesWithEachReading(const Case (&cases)[N])
    {
        std::vector<std::pair<Case, QVUserDataBackup::Reading>> out;
        for (auto reading : {QVUserDataBackup::Reading::Now, QVUserDataBackup::Reading::InBackground})
            for (const Case& c : cases)
                out.emplace_back(c, reading);
        return out;
    }

    QTemporaryDir m_dir;
};

} // namespace

TEST_F(UserDataBackupTest, FirstSaveWithANewNoteWritesItsRecordAndDate)
{
    QVUserDataBackup backup(provider());
    EXPECT_EQ(backup.dateOfNewestInformation(), qv::userdata::kDistantPast);
    backup.addUserDataForTransactions({note("TX1", "call back", 1000)});
    QString error;
    ASSERT_TRUE(backup.save(&error)) << error.toStdString();

    QVUserDataBackup reread(provider());
    EXPECT_TRUE(reread.readError().isEmpty());
    EXPECT_EQ(reread.dateOfNewestInformation(), 1000);
    const auto record = reread.transactionDictForTransactionID(QStringLiteral("TX1"));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->note->string, QStringLiteral("call back"));
    EXPECT_EQ(record->noteChangeDate, 1000);
    EXPECT_EQ(QVUserDataBackup(provider(), QVUserDataBackup::Reading::InBackground).userData(), reread.userData());
    EXPECT_FALSE(record->stage);
    EXPECT_EQ(filesBeside(), QStringList{QStringLiteral("QuorvelUserData.data")});
}

TEST_F(UserDataBackupTest, CopyingRulesForNotesAndStages)
{
    QVUserDataBackup backup(provider());
    backup.addUserDataForTransactions({note("TX1", "first", 500), note("TX2", "second", 300)});
    EXPECT_EQ(backup.dateOfNewestInformation(), 500);

    // A stage set back to "new" and a cleared note copy nothing, and the date stays.
    QVUserDataSource newStage;
    newStage.transactionID = QStringLiteral("TX3");
    newStage.stage = kQVAdditionalTransactionInfoTypeNew;
    newStage.stageChangeDate = 9000;
    QVUserDataSource cleared = note("TX1", "", 8000);
    backup.addUserDataForTransactions({newStage, cleared});
    EXPECT_EQ(backup.dateOfNewestInformation(), 500);
    ASSERT_TRUE(backup.transactionDictForTransactionID(QStringLiteral("TX3")));
    EXPECT_EQ(*backup.transactionDictForTransactionID(QStringLiteral("TX3")), QVUserDataBackup::Record());
    EXPECT_EQ(backup.transactionDictForTransactionID(QStringLiteral("TX1"))->note->string, QStringLiteral("first"));

    // A real stage is copied and moves the date; an older change does not move it back.
    QVUserDataSource stage;
    stage.transactionID = QStringLiteral("TX2");
    stage.stage = QStringLiteral("shipped");
    stage.stageChangeDate = 700;
    backup.addUserDataForTransactions({stage, note("TX4", "old", 100)});
    EXPECT_EQ(backup.dateOfNewestInformation(), 700);
    const auto record = backup.transactionDictForTransactionID(QStringLiteral("TX2"));
    EXPECT_EQ(record->stage, QStringLiteral("shipped"));
    EXPECT_EQ(record->note->string, QStringLiteral("second"));

    // A note without a change date is kept but moves nothing; a transaction without an ID is skipped.
    QVUserDataSource undated = note("TX5", "undated", 0);
    undated.noteChangeDate.reset();
    backup.addUserDataForTransactions({undated, note("", "lost", 99999)});
    EXPECT_EQ(backup.dateOfNewestInformation(), 700);
    EXPECT_EQ(backup.transactionDictForTransactionID(QStringLiteral("TX5"))->note->string, QStringLiteral("undated"));
    EXPECT_FALSE(backup.transactionDictForTransactionID(QString()));

    EXPECT_FALSE(backup.transactionDictForTransactionID(QStringLiteral("NONE")));
    auto copy = backup.transactionDictForTransactionID(QStringLiteral("TX2"));
    copy->stage = QStringLiteral("changed");
    EXPECT_EQ(backup.transactionDictForTransactionID(QStringLiteral("TX2"))->stage, QStringLiteral("shipped"));
}

TEST_F(UserDataBackupTest, DamagedFileStartsEmptyAndIsKeptAside)
{
    const auto corpusFile = [](const char* name) {
        QFile file(QStringLiteral(QUORVEL_SOURCE_DIR "/fuzz/corpus/fuzz_userdata_file/") + QLatin1String(name));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        return file.readAll();
    };
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"wrong checksum", "QuorvelUserData 1\nsha256 00\n{\"dictionary\": {}}"},
        // Property lists that once ended or exhausted the program.
        {"array shared at every level", corpusFile("shared_array_24_deep")},
        {"doubly referenced dictionaries", corpusFile("keyed_archive_33_doubly_referenced_dictionaries")},
        {"key with U+0000", corpusFile("keyed_archive_key_with_nul")},
    };
    // Read at once, or on its own thread as the shared instance reads it.
    for (const auto& [c, reading] : casesWithEachReading(cases)) {
        SCOPED_TRACE(c.name);
        SCOPED_TRACE(reading == QVUserDataBackup::Reading::Now ? "read at once" : "read in the background");
        QDir(QFileInfo(path()).absolutePath()).removeRecursively();
        writeFile(c.bytes);
        platform::LogCapture log;
        QVUserDataBackup backup(provider(), reading);
        EXPECT_FALSE(backup.readError().isEmpty());
        EXPECT_TRUE(backup.userData().transactionDicts.isEmpty());
        EXPECT_TRUE(log.contains(QStringLiteral("error reading the user data backup: ")));

        backup.addUserDataForTransactions({note("TX1", "new", 5)});
        ASSERT_TRUE(backup.save());
        const QStringList files = filesBeside();
        ASSERT_EQ(files.size(), 2) << files.join(u' ').toStdString();
        EXPECT_TRUE(files[1].startsWith(QStringLiteral("QuorvelUserData.data.damaged-")));
        QFile kept(QFileInfo(path()).absolutePath() + u'/' + files[1]);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), c.bytes);

        // Later saves overwrite the new file only.
        ASSERT_TRUE(backup.save());
        EXPECT_EQ(filesBeside().size(), 2);
        EXPECT_TRUE(QVUserDataBackup(provider()).readError().isEmpty());
    }
}

TEST_F(UserDataBackupTest, FailedWriteReportsAndChangesNothing)
{
    // A folder in place of the file: the write must fail (also for root) and leave the folder alone.
    QDir().mkpath(path() + QStringLiteral("/inside"));
    QVUserDataBackup backup(provider());
    backup.addUserDataForTransactions({note("TX1", "not written", 6)});
    QString error;
    EXPECT_FALSE(backup.save(&error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(QFileInfo(path() + QStringLiteral("/inside")).isDir());

    // A file in place of the folder.
    const QString blocked = m_dir.filePath(QStringLiteral("plainfile"));
    QFile file(blocked);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    QVUserDataBackup nowhere([blocked] { return blocked + QStringLiteral("/QuorvelUserData.data"); });
    EXPECT_FALSE(nowhere.save(&error));
    EXPECT_EQ(QFileInfo(blocked).size(), 0);
}

TEST_F(UserDataBackupTest, MissingFileIsAnEmptyBackupWithoutError)
{
    QVUserDataBackup backup(provider());
    EXPECT_TRUE(backup.readError().isEmpty());
    EXPECT_TRUE(backup.userData().transactionDicts.isEmpty());
    EXPECT_EQ(backup.pathToUserDataBackup(), path());
}

TEST_F(UserDataBackupTest, TheBackupIsOwnerOnly)
{
    const mode_t oldMask = ::umask(022);
    auto modeOf = [](const QString& path) {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0u;
    };
    QVUserDataBackup backup(provider());
    backup.addUserDataForTransactions({note("TX1", "private", 1)});
    ASSERT_TRUE(backup.save());
    EXPECT_EQ(modeOf(path()), 0600u);
    EXPECT_EQ(modeOf(QFileInfo(path()).absolutePath()), 0700u);
    // A backup made wider is narrowed at the next save.
    ASSERT_EQ(::chmod(QFile::encodeName(path()).constData(), 0644), 0);
    backup.addUserDataForTransactions({note("TX2", "private too", 2)});
    ASSERT_TRUE(backup.save());
    EXPECT_EQ(modeOf(path()), 0600u);
    ::umask(oldMask);
}

// While a write (or any other copy) holds the records, changes are kept aside instead of copying every
// record on the main thread. Seen from outside nothing differs: each change reads back, saves and
// folds in exactly as in a backup whose records nobody holds, and the holder's copy stays as it was.
TEST_F(UserDataBackupTest, ChangesWhileTheRecordsAreHeldReadBackAndSaveAsAnyOther)
{
    const auto stage = [](const char* id, const char* value, std::int64_t date) {
        QVUserDataSource source;
        source.transactionID = QString::fromLatin1(id);
        source.stage = QString::fromLatin1(value);
        source.stageChangeDate = date;
        return source;
    };
    QTemporaryDir otherDir;
    const QString otherPath = otherDir.filePath(QStringLiteral("QuorvelUserData.data"));
    QVUserDataBackup held(provider());
    QVUserDataBackup plain([otherPath] { return otherPath; });
    const QList<QVUserDataSource> start{note("TX1", "first", 1), stage("TX2", "Shipped", 2)};
    held.addUserDataForTransactions(start);
    plain.addUserDataForTransactions(start);
    ASSERT_TRUE(held.save());
    std::optional<QVUserDataBackup::UserData> copy = held.userData(); // shares the records from here on

    const QList<QVUserDataSource> changes[] = {
        {stage("TX1", "Packed", 3)},                        // a field of a record that exists
        {note("TX3", "new", 4)},                            // a record that does not
        {note("TX1", "", 9)},                               // a cleared note keeps the last text
        {note("TX2", "second", 5), stage("TX3", "Done", 6)}, // several, one of them changed twice
        {stage("TX4", kQVAdditionalTransactionInfoTypeNew.toLatin1().constData(), 7)},
    };
    int step = 0;
    for (const auto& change : changes) {
        ++step;
        held.addUserDataForTransactions(change);
        plain.addUserDataForTransactions(change);
        for (const char* id : {"TX1", "TX2", "TX3", "TX4", "TX5"}) {
            EXPECT_EQ(held.transactionDictForTransactionID(QString::fromLatin1(id)),
                      plain.transactionDictForTransactionID(QString::fromLatin1(id)))
                << id << " after change " << step;
        }
        EXPECT_EQ(held.dateOfNewestInformation(), plain.dateOfNewestInformation()) << "after change " << step;
        if (step % 2 == 0) {
            ASSERT_TRUE(held.saveInBackground());
        }
    }
    ASSERT_TRUE(held.save());
    EXPECT_EQ(QVUserDataBackup(provider()).userData(), plain.userData()) << "the file holds every change";
    EXPECT_EQ(copy->transactionDicts.size(), 2);
    EXPECT_FALSE(copy->transactionDicts.value(QStringLiteral("TX1")).stage.has_value()) << "the holder's copy is untouched";

    // Once nobody holds them, the changes kept aside go into the records.
    copy.reset();
    QVUserDataBackup::finishWrites();
    held.addUserDataForTransactions({note("TX5", "after", 8)});
    plain.addUserDataForTransactions({note("TX5", "after", 8)});
    EXPECT_EQ(held.userData(), plain.userData());
}

// Saves after a note or stage changed write beside the main thread: each write is whole, they land in
// the order asked for, the last one wins, and reading the file in this process sees the last one.
TEST_F(UserDataBackupTest, SavesInTheBackgroundLandInOrderAndTheLastWins)
{
    QVUserDataBackup backup(provider());
    for (int i = 1; i <= 30; ++i) {
        backup.addUserDataForTransactions({note(QStringLiteral("TX%1").arg(i % 7).toLatin1().constData(),
                                                QStringLiteral("text %1").arg(i).toUtf8().constData(), 1000 + i)});
        QString error;
        ASSERT_TRUE(backup.saveInBackground(&error)) << error.toStdString();
        if (i % 10 == 0) {
            // A plain save lands after the background ones asked for before it.
            ASSERT_TRUE(backup.save(&error)) << error.toStdString();
            EXPECT_EQ(QVUserDataBackup(provider()).userData(), backup.userData()) << "after save " << i;
        }
    }
    backup.addUserDataForTransactions({note("TX-LAST", "the last word", 5000)});
    ASSERT_TRUE(backup.saveInBackground());
    // Read back at once: the reading waits for what this process asked to write.
    for (auto reading : {QVUserDataBackup::Reading::Now, QVUserDataBackup::Reading::InBackground}) {
        QVUserDataBackup reread(provider(), reading);
        EXPECT_TRUE(reread.readError().isEmpty()) << reread.readError().toStdString();
        EXPECT_EQ(reread.userData(), backup.userData());
        EXPECT_EQ(reread.dateOfNewestInformation(), 5000);
    }
    QVUserDataBackup::finishWrites();
    EXPECT_EQ(filesBeside(), QStringList{QStringLiteral("QuorvelUserData.data")}) << "no temporary file left";

    // A background write that cannot be started says so at once; one that fails later is logged.
    QVUserDataBackup nowhere([] { return QString(); });
    QString error;
    EXPECT_FALSE(nowhere.saveInBackground(&error));
    EXPECT_FALSE(error.isEmpty());
}
