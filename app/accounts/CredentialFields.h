#pragma once
// The fields of one PayPal API identity, shared by the preferences window, the welcome wizard and
// the add-credentials panel: the PayPal e-mail address (optional), API user name, API password,
// signature and the sandbox flag. It reports what the user edits; it keeps no state of its own.

#include <QtCore/QVariantMap>
#include <QtWidgets/QWidget>

class QCheckBox;
class QFormLayout;
class QLineEdit;

class CredentialFields : public QWidget {
    Q_OBJECT
public:
    explicit CredentialFields(bool withAccountName, QWidget* parent = nullptr);

    // Shows the values of the dictionary (keys "username", "password", "signature", "issandbox").
    void setCredentials(const QVariantMap& credentials);
    // The values as the fields hold them (without "uniqueid" and "accountname").
    QVariantMap credentials() const;
    void setAccountName(const QString& name);
    QString accountName() const;
    void clear();

    QFormLayout* formLayout() const { return m_form; }
    QLineEdit* accountNameField() const { return m_accountName; }
    QLineEdit* usernameField() const { return m_username; }
    QLineEdit* passwordField() const { return m_password; }
    QLineEdit* signatureField() const { return m_signature; }
    QCheckBox* sandboxBox() const { return m_sandbox; }

signals:
    // A credential key and its new value, as the user changed it.
    void credentialEdited(const QString& key, const QVariant& value);
    void accountNameEdited(const QString& name);

private:
    QFormLayout* m_form;
    QLineEdit* m_accountName = nullptr;
    QLineEdit* m_username;
    QLineEdit* m_password;
    QLineEdit* m_signature;
    QCheckBox* m_sandbox;
};
