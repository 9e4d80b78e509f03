#pragma once
// The fixture of journeys that start as a new user with the fake PayPal's first account: the
// agreement, the wizard with the account typed in, the first download of its whole history; then
// downloads asked for through "Update Transactions…", and what the list and the store file hold,
// as a ledger to compare with the fake's history. Needs the throw-away keyring of
// scripts/with-test-keyring.sh (the real Secret Service).

#include "tests/support/app/ProgramJourney.h"

#include <gtest/gtest.h>

#include <QtCore/QMap>

class QVPreferencesWindowController;

namespace testsupport {

inline constexpr int kJourneyPatienceMs = 120000; // guards against a hang only

// Transaction ID -> "gross amount|currency", as the fake holds them and as the store keeps them;
// a record stored twice shows as a key "<ID> again".
using Ledger = QMap<QString, QString>;
Ledger ledgerOf(const QList<FakeTransaction>& transactions);
Ledger storedLedger(const QString& storePath);

class DownloadJourneyTest : public ::testing::Test {
protected:
    // The fake's history: 40 transactions of each of two accounts over 10 days.
    virtual FakeHistoryOptions history() const;
    void SetUp() override;
    void TearDown() override;

    int listedRows();
    // The download asked for has reached the service, has ended, and the list shows that many rows.
    bool downloadDone(int expectedRows);
    // The download shown as ended: no operation queued or running, the progress line gone and
    // "Update Transactions…" enabled again. What it brought is then in the store file.
    bool everyOperationEnded();
    // The wizard after the agreement: the fake's first account typed in, the download left on.
    void enterFirstAccount();
    // Agreement, wizard, first download of the fake's whole history: listed and stored.
    void firstRunWithDownload(Ledger* served);
    // What the source list shows under the account's name.
    QString accountSubtitle();
    // What the main window's status area says of failed downloads; empty while it says nothing.
    QString downloadFailureText();
    // Whether the status area comes to say exactly that (the operations' ends arrive after they left
    // the queue); an empty text: whether it says nothing once every operation has ended.
    bool downloadFailureShown(const QString& text);
    // What it says when the account's last download failed for that reason.
    QString downloadFailureMessage(const QString& reason);
    // "Update Transactions…" with the range chosen in its sheet.
    void downloadRange(int tag);
    // "Preferences…" from the menu: the window it opened, or null.
    QVPreferencesWindowController* openPreferences();

    std::unique_ptr<ProgramJourney> m_journey;
    QString m_accountID;
    int m_callsBefore = 0;
};

} // namespace testsupport
