#pragma once
// Journeys through the program as a process of its own, where its end is what is checked: the
// program's start and its main() in tests/app/quit/quit_child_main.cpp, driven by its step
// arguments, against the fake PayPal over https, with a real store file and the real Secret Service
// (scripts/with-test-keyring.sh). A returning user's machine: a store with the fake's first account
// (its credentials in the keyring) and none of its transactions yet, the agreement accepted, nothing
// downloaded at launch.

#include "tests/support/app/DownloadJourneyTest.h"
#include "tests/support/app/FakePayPalFixture.h"

#include <gtest/gtest.h>

#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

#include <memory>

namespace testsupport {

class ProgramProcessJourney : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The program with these steps, on the offscreen platform with alerts written to its log;
    // `environment` adds to or replaces its variables.
    std::unique_ptr<QProcess> start(const QStringList& steps, const QProcessEnvironment& environment = {});
    // Until the service has received more calls of the operation than `before` (false when the
    // program ended first or the patience ran out).
    bool waitForCall(const QString& operation, int before, const QProcess& program);
    // What a sanitizer reported in the program's standard error; empty when it reported nothing.
    static QString sanitizerReport(const QString& errors);

    QString storePath() const { return m_home.filePath(QStringLiteral("data/Quorvel/Quorvel.data")); }
    // Transaction ID -> the receiver's ID, which only the transaction's details bring, as the fake
    // serves them and as the store keeps them.
    QMap<QString, QString> servedReceivers() const;
    QMap<QString, QString> storedReceivers() const;

    FakePayPalFixture m_paypal{historyOptions()};

private:
    static FakeHistoryOptions historyOptions();

    QTemporaryDir m_home;
    QString m_program;
    bool m_credentialsStored = false;
};

} // namespace testsupport
