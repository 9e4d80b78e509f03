// The journeys' fake PayPal fixture as the program meets it: its enciphered endpoint list names the
// fake, the extra CA is trusted only while QUORVEL_PAYPAL_CA_FILE names it, and the program's own
// connectors reach the fake over https with it; afterwards nothing of it is left in the process.
#include "platform/Bundle.h"
#include "soap/BWXMLParser.h"
#include "soap/paypal_types/PayPalOperationTypes.h"
#include "store/credentials/QVAccountManager.h"
#include "store/preferences/QVPreferencesManager.h"
#include "sync/QVDownloadScheduler.h"
#include "tests/support/app/FakePayPalFixture.h"

#include <gtest/gtest.h>

#include <QtCore/QTemporaryDir>

using namespace testsupport;

namespace {

// Each check asks the shared manager afresh, because the answers change while the fixture and the
// environment variable come and go.
QVPreferencesManager& preferences() { return QVPreferencesManager::sharedQVPreferencesManager(); }

TEST(FakePayPalFixture, PointsTheProgramAtTheFakeAndTrustsItsCAOnlyMeanwhile)
{
    // Starts without the variable, so a value inherited from the shell cannot account for the
    // trust seen below.
    qunsetenv(kQVPayPalCAFileVariable);
    const QString resourcesBefore = platform::Bundle::mainBundle().resourcePath();
    {
        FakeHistoryOptions history;
        history.transactionsPerAccount = 30;
        // Lives only to the end of this block; the checks after the block depend on its destructor
        // having run.
        FakePayPalFixture paypal(history);
        ASSERT_TRUE(paypal.start()) << paypal.error().toStdString();

        // The live and the sandbox address must both lead to the fake, whichever of them a
        // connector picks.
        EXPECT_EQ(preferences().payPalAPIURL(), paypal.apiURL());
        EXPECT_EQ(preferences().payPalSandboxAPIURL(), paypal.apiURL());
        EXPECT_EQ(preferences().payPalAdditionalTrustedCertificates(), paypal.service().trustedCertificatePem());

        // The connector the downloads use reaches the fake with the account's credentials.
        QVDownloadScheduler scheduler{QVDownloadEnvironment{}};
        const FakePayPalAccount& account = paypal.account(0);
        const auto connector = scheduler.connectorForCredentials({{kQVAccountUsernameKey, account.username},
                                                                  {kQVAccountPasswordKey, account.password},
                                                                  {kQVAccountSignatureKey, account.signature}});
        // Bounds the wait, so a fake that does not answer fails the test and does not hang it.
        connector->setTimeoutIntervalForRequest(10);
        const std::optional<QByteArray> answer = connector->sendRequest(*PayPalGetPalDetailsRequestType::create());
        ASSERT_TRUE(answer.has_value());
        const auto details = bw::xml::requestWithSOAPData<PayPalGetPalDetailsResponseType>(*answer);
        ASSERT_TRUE(details);
        // The pal ID ties the answer to the account whose credentials were sent, and the call
        // count shows that a single request reached the fake.
        EXPECT_EQ(details->pal(), account.palID);
        EXPECT_EQ(paypal.service().callCount(QStringLiteral("GetPalDetails")), 1);
    }
    // The variable, the extra certificates and the resource folder must all be back as they were
    // before the fixture started.
    EXPECT_FALSE(qEnvironmentVariableIsSet(kQVPayPalCAFileVariable));
    EXPECT_TRUE(preferences().payPalAdditionalTrustedCertificates().isEmpty());
    EXPECT_EQ(platform::Bundle::mainBundle().resourcePath(), resourcesBefore);
}

TEST(PayPalCAFile, OnlyAFileOfCertificatesAddsTrust)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString garbage = folder.filePath(QStringLiteral("garbage.pem"));
    QFile file(garbage);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a certificate\n");
    // Closing writes out the buffered text; before that, the program could find an empty file
    // where the garbage should be.
    file.close();

    // Four cases that must add no certificate: no variable at all (the empty path), a missing
    // file, a file that holds no certificate, and a folder in place of a file.
    for (const QString& path : {QString(), folder.filePath(QStringLiteral("missing.pem")), garbage, folder.path()}) {
        SCOPED_TRACE(path.toStdString());
        if (path.isEmpty())
            qunsetenv(kQVPayPalCAFileVariable);
        else
            qputenv(kQVPayPalCAFileVariable, QFile::encodeName(path));
        EXPECT_TRUE(preferences().payPalAdditionalTrustedCertificates().isEmpty());
    }
    // The environment belongs to the whole process, so the last path must not carry over into
    // later tests.
    qunsetenv(kQVPayPalCAFileVariable);
}

} // namespace
