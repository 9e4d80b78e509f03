#pragma once
// Plausibility rules for the PayPal e-mail address and the API credentials, and the cleaning of
// pasted values. A failed rule is a warning: the user may keep the value. No widgets here.

#include <QtCore/QString>

#include <optional>

namespace app {

// One rule: a whole-string pattern and the alert that explains a failure.
struct CredentialRule {
    enum class Field { AccountName, Username, Password, Signature };
    Field field;
    QString pattern;
    QString alertTitle;
    QString alertMessage;
};

// The four rules in the order they are checked.
const CredentialRule& credentialRule(CredentialRule::Field field);

// Whole-string matches; a missing (null or empty) value fails.
bool validateEmail(const QString& value);
bool validateUsername(const QString& value);
bool validatePassword(const QString& value);
bool validateSignature(const QString& value);

// The values of one account as the user entered them.
struct CredentialValues {
    QString accountName;
    QString username;
    QString password;
    QString signature;
};

// The first rule, in table order, that the values fail; nothing when all pass.
std::optional<CredentialRule> firstFailingRule(const CredentialValues& values);

// The text without control and format characters (line feeds, tabs, zero-width and direction
// marks); the same string when it holds none.
QString removeControlCharatersFromString(const QString& text);

} // namespace app
