// Without any window: credentials from the real Secret Service and the endpoint from the enciphered
// configuration make a connector that talks to the fake PayPal service on 127.0.0.1.
#include "platform/Keychain.h"
#include "platform/UserDefaults.h"
#include "soap/BWPayPalConnector.h"
#include "soap/paypal_types/PayPalOperationTypes.h"
#include "store/credentials/QVAccountManager.h"
#include "store/preferences/QVPreferencesManager.h"
#include "tests/support/soap/FakePayPalService.h"
#include "tests/support/store/EndpointConfigurationFixture.h"

#include <gtest/gtest.h>

#include <QtCore/QTemporaryDir>
#include <QtCore/QUuid>

using namespace testsupport;

TEST(CredentialsAndEndpoints, MakeAConnectorThatReachesTheAccount)
{
    if (!qEnvironmentVariableIsSet("QUORVEL_SECRET_SERVICE_AVAILABLE"))
        GTEST_SKIP() << "needs the throw-away keyring of scripts/with-test-keyring.sh";
    // The credentials must go through the real Secret Service, so no fake keychain may stay
    // installed from here on.
    platform::Keychain::install(nullptr);

    FakePayPalService paypal;
    FakePayPalAccount account;
    account.username = QStringLiteral("shop_api1.example.com");
    account.password = QStringLiteral("W7-secret");
    account.signature = QStringLiteral("A-signature");
    account.balances = {{QStringLiteral("EUR"), QStringLiteral("12.34")}};
    paypal.addAccount(account);
    ASSERT_TRUE(paypal.start());

    EndpointConfigurationFixture configuration;
    // The second address is the sandbox one and leads to the fake service. The first is the live
    // API, so choosing the wrong one would miss the fake and fail the call count below.
    configuration.writeResource(
        EndpointConfigurationFixture::endpoints(QStringLiteral("https://api-3t.paypal.com/2.0/"), paypal.apiURL()));
    QTemporaryDir settings;
    platform::UserDefaults defaults(settings.filePath(QStringLiteral("s.plist")));
    QVPreferencesManager preferences(&defaults);

    // A new UUID for each run keeps this item from colliding with one left in the keyring earlier.
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    QVAccountManager& accounts = QVAccountManager::sharedQVAccountManager();
    // The map has no unique ID of its own; the manager takes it from the second argument.
    ASSERT_TRUE(accounts.setPaypalAPICredentials({{kQVAccountUsernameKey, account.username},
                                                   {kQVAccountPasswordKey, account.password},
                                                   {kQVAccountSignatureKey, account.signature},
                                                   {kQVAccountAccountnameKey, QStringLiteral("Shop")},
                                                   {kQVAccountIsSandboxKey, true}},
                                                  id));

    const std::optional<QVariantMap> credentials = accounts.paypalAPICredentialsForUniqueID(id);
    ASSERT_TRUE(credentials);
    // The choice rests on the flag as read back from the keyring, not on the literal stored above,
    // so a flag lost on the way would pick the live address.
    const QString endpoint = credentials->value(kQVAccountIsSandboxKey).toBool() ? preferences.payPalSandboxAPIURL()
                                                                                 : preferences.payPalAPIURL();
    BWPayPalConnector connector(endpoint, 56);
    connector.setUsername(credentials->value(kQVAccountUsernameKey).toString());
    connector.setPassword(credentials->value(kQVAccountPasswordKey).toString());
    connector.setSignature(credentials->value(kQVAccountSignatureKey).toString());
    connector.setTimeoutIntervalForRequest(10);

    auto request = PayPalGetBalanceRequestType::create();
    request->setReturnAllCurrencies(QStringLiteral("1"));
    const std::optional<QByteArray> answer = connector.sendRequest(*request);
    // Removed before the answer is checked: a failing ASSERT leaves the test at once and would
    // leave the item in the keyring.
    accounts.removePaypalAPICredentialsForUniqueID(id);

    ASSERT_TRUE(answer);
    // 12.34 is the EUR balance given to the fake account, so finding it shows that the answer is
    // about that account and is not an error reply.
    EXPECT_TRUE(answer->contains("12.34")) << answer->constData();
    // An ASSERT, because front() below needs at least one recorded call.
    ASSERT_EQ(paypal.callCount(QStringLiteral("GetBalance")), 1);
    // Closes the circle: the user name stored in the keyring is the one that arrived in the SOAP
    // request.
    EXPECT_EQ(paypal.calls().front().soapUsername, account.username);
    // Confirms against the real service that the removal above took effect.
    EXPECT_FALSE(accounts.paypalAPICredentialsForUniqueID(id));
}
