/*
 * Judges credential values against four whole-string patterns and strips invisible characters from
 * text. The patterns sit in one table, built on first use, and a field's enumerator is its index
 * there. The validate functions share matches(), and firstFailingRule() calls them in turn and
 * returns the failed rule with its alert texts. Validation does not clean: a password with a
 * pasted line feed fails until removeControlCharatersFromString() has been applied.
 */
#include "app/accounts/CredentialRules.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QRegularExpression>

#include <array>

namespace app {

namespace {

// Gives the free functions a tr() in the same context that the QT_TRANSLATE_NOOP marks below use;
// with another context the texts would not be found in the translations.
struct Texts {
    Q_DECLARE_TR_FUNCTIONS(CredentialRules)
};

struct CompiledRule {
    CredentialRule rule;
    QRegularExpression expression;
};

// The entries must keep the order of CredentialRule::Field, because lookups index by enumerator.
// The alert texts are translated once, when the table is built, so a translator installed later
// does not change them.
const std::array<CompiledRule, 4>& rules()
{
    static const std::array<CompiledRule, 4> table = [] {
        auto make = [](CredentialRule::Field field, const char* pattern, const char* title, const char* message) {
            const QString text = QString::fromLatin1(pattern);
            // Without the anchoring a part of the value would be enough: 30 capital letters would
            // pass the password rule by their first 18.
            return CompiledRule{{field, text, Texts::tr(title), Texts::tr(message)},
                                QRegularExpression(QRegularExpression::anchoredPattern(text))};
        };
        // The user name rule reads name_api1.example.com as name_, api, 1.example and .com. Both
        // address rules want 2 to 6 letters after the last dot, so an ending of ten letters raises
        // the warning.
        return std::array<CompiledRule, 4>{
            make(CredentialRule::Field::AccountName, "[A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,6}",
                 QT_TRANSLATE_NOOP("CredentialRules", "PayPal eMail Address"),
                 QT_TRANSLATE_NOOP("CredentialRules", "The eMail address you have entered may be wrong. "
                                                      "Please make sure you entered it correctly.")),
            make(CredentialRule::Field::Username, "[A-Z0-9a-z._%+-]+api[A-Za-z0-9.-]+\\.[A-Za-z]{2,6}",
                 QT_TRANSLATE_NOOP("CredentialRules", "API Username"),
                 QT_TRANSLATE_NOOP(
                     "CredentialRules",
                     "The API username you have entered may be wrong. Please make sure you entered/copied it "
                     "correctly.")),
            make(CredentialRule::Field::Password, "[A-Z0-9]{14,18}",
                 QT_TRANSLATE_NOOP("CredentialRules", "API Password"),
                 QT_TRANSLATE_NOOP(
                     "CredentialRules",
                     "The API password you have entered may be wrong. Please make sure you entered/copied it "
                     "correctly.")),
            make(CredentialRule::Field::Signature, "[A-Za-z0-9.%_+-]{50,60}",
                 QT_TRANSLATE_NOOP("CredentialRules", "Signature"),
                 QT_TRANSLATE_NOOP(
                     "CredentialRules",
                     "The signature you have entered may be wrong. Please make sure you entered/copied it "
                     "correctly.")),
        };
    }();
    return table;
}

// The index is not checked, so field must be one of the four enumerators.
bool matches(CredentialRule::Field field, const QString& value)
{
    if (value.isEmpty())
        return false;
    const QRegularExpressionMatch match = rules()[static_cast<size_t>(field)].expression.match(value);
    return match.hasMatch();
}

// Tab and line feed are control characters, the zero-width space U+200B is a format character.
// Ordinary and no-break spaces are neither and stay in the text.
bool isControlOrFormat(char32_t codePoint)
{
    const QChar::Category category = QChar::category(codePoint);
    return category == QChar::Other_Control || category == QChar::Other_Format;
}

} // namespace

// The reference points into the static table and stays valid while the program runs.
const CredentialRule& credentialRule(CredentialRule::Field field)
{
    return rules()[static_cast<size_t>(field)].rule;
}

bool validateEmail(const QString& value)
{
    return matches(CredentialRule::Field::AccountName, value);
}

bool validateUsername(const QString& value)
{
    return matches(CredentialRule::Field::Username, value);
}

bool validatePassword(const QString& value)
{
    return matches(CredentialRule::Field::Password, value);
}

bool validateSignature(const QString& value)
{
    return matches(CredentialRule::Field::Signature, value);
}

// Later fields are not looked at after a failure: with a wrong address and an empty password only
// the address rule is returned.
std::optional<CredentialRule> firstFailingRule(const CredentialValues& values)
{
    if (!validateEmail(values.accountName))
        return credentialRule(CredentialRule::Field::AccountName);
    if (!validateUsername(values.username))
        return credentialRule(CredentialRule::Field::Username);
    if (!validatePassword(values.password))
        return credentialRule(CredentialRule::Field::Password);
    if (!validateSignature(values.signature))
        return credentialRule(CredentialRule::Field::Signature);
    return std::nullopt;
}

// Copies nothing until the first character to remove turns up. For A, B, line feed, C the loop
// reaches i = 2, takes over AB, skips the line feed and then appends C, giving ABC.
QString removeControlCharatersFromString(const QString& text)
{
    // Walks code points so that format characters outside the basic plane go too; a lone
    // surrogate is kept as it is.
    QString cleaned;
    bool changed = false;
    for (qsizetype i = 0; i < text.size();) {
        qsizetype length = 1;
        char32_t codePoint = text.at(i).unicode();
        // The length test comes before at(i + 1), which would be out of range for a high surrogate
        // at the very end.
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            codePoint = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            length = 2;
        }
        if (isControlOrFormat(codePoint)) {
            if (!changed) {
                cleaned.reserve(text.size());
                cleaned.append(QStringView(text).left(i));
                changed = true;
            }
        } else if (changed) {
            cleaned.append(QStringView(text).mid(i, length));
        }
        // Advances by 2 after a surrogate pair, so its second half is not examined on its own.
        i += length;
    }
    return changed ? cleaned : text;
}

} // namespace app
