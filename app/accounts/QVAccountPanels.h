#pragma once
// Two small app-modal panels that bring keychain credentials and account records together: the
// add-account panel (credentials without an account, offered by the launch clean-up) and the
// add-credentials panel (an account without credentials). Each is one window per process; its
// caller waits until one of its two buttons closes it.

#include <QtCore/QVariantMap>
#include <QtWidgets/QDialog>

class CredentialFields;
class ProblemBanner;
class QLabel;
class QLineEdit;
class QPushButton;

class QVAddAccountWindowController : public QDialog {
    Q_OBJECT
public:
    // Runs the panel for a copy of the credentials; returns when it stops. The parent is not used:
    // the panel is centred on the screen.
    static void runAddAccountPanelForParentWindow(QWidget* parent, const QVariantMap& credentials);
    // The single panel, created on first use.
    static QVAddAccountWindowController* sharedController();

    const QVariantMap& credentials() const { return m_credentials; }
    QString accountName() const;
    QLineEdit* accountNameField() const { return m_nameField; }
    QPushButton* addButton() const { return m_addButton; }
    QPushButton* deleteButton() const { return m_deleteButton; }

public slots:
    void handleAdd();
    void handleDelete();

private:
    QVAddAccountWindowController();
    void prepare(const QVariantMap& credentials);

    QVariantMap m_credentials;
    QLabel* m_explanation;
    QLineEdit* m_nameField;
    QPushButton* m_addButton;
    QPushButton* m_deleteButton;
};

class QVAddCredentialsWindowController : public QDialog {
    Q_OBJECT
public:
    // Runs the panel for the account with the ID (created when there is none); returns when it stops.
    static void runAddCredentialsPanelForParentWindow(QWidget* parent, const QString& uniqueID);
    static QVAddCredentialsWindowController* sharedController();

    QVariantMap credentials() const;
    const QString& accountName() const { return m_accountName; }
    CredentialFields* fields() const { return m_fields; }
    QPushButton* addButton() const { return m_addButton; }
    QPushButton* deleteButton() const { return m_deleteButton; }
    ProblemBanner* problemBanner() const { return m_problem; }

public slots:
    void handleAdd();
    void handleDelete();

private:
    QVAddCredentialsWindowController();
    void prepare(const QString& uniqueID);

    QVariantMap m_credentials;
    QString m_accountName;
    QLabel* m_explanation;
    CredentialFields* m_fields;
    ProblemBanner* m_problem;
    QPushButton* m_addButton;
    QPushButton* m_deleteButton;
};
