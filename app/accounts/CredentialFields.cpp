/*
 * Builds the form for one set of API credentials and carries values between its fields and a
 * QVariantMap. What the user edits leaves through signals as a dictionary key with its new value,
 * while values set by the program raise no signal, so an owner can fill the form without hearing
 * its own changes back. The e-mail row exists only when the constructor was asked for it, and the
 * account name methods allow for its absence.
 */
#include "app/accounts/CredentialFields.h"

#include "store/credentials/QVAccountManager.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLineEdit>

namespace {

QLineEdit* makeField(QWidget* parent, const QString& placeholder, const QString& accessibleName)
{
    auto* field = new QLineEdit(parent);
    field->setPlaceholderText(placeholder);
    field->setAccessibleName(accessibleName);
    field->setClearButtonEnabled(true);
    // Credentials are copied from PayPal's pages; nothing here should offer to complete them.
    field->setInputMethodHints(Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText | Qt::ImhSensitiveData);
    field->setMinimumWidth(300);
    return field;
}

} // namespace

CredentialFields::CredentialFields(bool withAccountName, QWidget* parent) : QWidget(parent), m_form(new QFormLayout(this))
{
    m_form->setContentsMargins(0, 0, 0, 0);
    m_form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    m_form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Without this row m_accountName stays null, and accountNameField() returns null too.
    if (withAccountName) {
        m_accountName = makeField(this, tr("you@example.com"), tr("PayPal e-mail address"));
        m_form->addRow(tr("PayPal e-mail address:"), m_accountName);
        // textEdited follows typing and pasting but not setText(), so setAccountName() does not
        // come back as an edit.
        connect(m_accountName, &QLineEdit::textEdited, this, &CredentialFields::accountNameEdited);
    }
    // Qt's default tab order is the order of creation, so the fields are made in the order in
    // which the form shows them.
    m_username = makeField(this, tr("name_api1.example.com"), tr("API user name"));
    m_password = makeField(this, QString(), tr("API password"));
    m_password->setEchoMode(QLineEdit::Password);
    m_signature = makeField(this, QString(), tr("Signature"));
    // The signature is long: it shows while it is edited, so a paste can be checked.
    m_signature->setEchoMode(QLineEdit::PasswordEchoOnEdit);
    m_sandbox = new QCheckBox(tr("Sandbox account (PayPal's test system)"), this);
    m_form->addRow(tr("API user name:"), m_username);
    m_form->addRow(tr("API password:"), m_password);
    m_form->addRow(tr("Signature:"), m_signature);
    m_form->addRow(QString(), m_sandbox);

    connect(m_username, &QLineEdit::textEdited, this,
            [this](const QString& text) { emit credentialEdited(kQVAccountUsernameKey, text); });
    connect(m_password, &QLineEdit::textEdited, this,
            [this](const QString& text) { emit credentialEdited(kQVAccountPasswordKey, text); });
    connect(m_signature, &QLineEdit::textEdited, this,
            [this](const QString& text) { emit credentialEdited(kQVAccountSignatureKey, text); });
    // clicked is not emitted by setChecked(), unlike toggled, which keeps setCredentials() silent
    // for the box as well.
    connect(m_sandbox, &QCheckBox::clicked, this,
            [this](bool checked) { emit credentialEdited(kQVAccountIsSandboxKey, checked); });
}

// A key missing from the map empties its field or unchecks the box; the previous value is not
// kept.
void CredentialFields::setCredentials(const QVariantMap& credentials)
{
    m_username->setText(credentials.value(kQVAccountUsernameKey).toString());
    m_password->setText(credentials.value(kQVAccountPasswordKey).toString());
    m_signature->setText(credentials.value(kQVAccountSignatureKey).toString());
    m_sandbox->setChecked(credentials.value(kQVAccountIsSandboxKey).toBool());
}

// text() returns the characters as entered, whatever the echo mode displays, so the password and
// signature come out in full.
QVariantMap CredentialFields::credentials() const
{
    return {{kQVAccountUsernameKey, m_username->text()},
            {kQVAccountPasswordKey, m_password->text()},
            {kQVAccountSignatureKey, m_signature->text()},
            {kQVAccountIsSandboxKey, m_sandbox->isChecked()}};
}

void CredentialFields::setAccountName(const QString& name)
{
    if (m_accountName)
        m_accountName->setText(name);
}

// An empty result can mean an empty field or a form built without one.
QString CredentialFields::accountName() const
{
    return m_accountName ? m_accountName->text() : QString();
}

void CredentialFields::clear()
{
    // The name is not part of the credentials map, so it is cleared separately; the empty map then
    // resets the rest.
    setAccountName(QString());
    setCredentials({});
}
