#pragma once
// The Accounts pane without its widgets: the store's accounts in order, the credential dictionary
// of the selected account as the user edits it, the checks when the user leaves an account, the
// commit of edited credentials to the keychain, adding, deleting and reordering accounts, and the
// announcement of edited accounts when the window closes. Main thread only.

#include "app/accounts/AccountServices.h"

#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QVariantMap>

#include <memory>
#include <optional>
#include <vector>

class QTimer;
class QVPayPalAccount;

class QVAccountsEditor : public QObject {
    Q_OBJECT
public:
    explicit QVAccountsEditor(app::AccountServices& services, QObject* parent = nullptr);
    ~QVAccountsEditor() override;

    // The store's accounts by index, as last read.
    const std::vector<std::shared_ptr<QVPayPalAccount>>& accounts() const { return m_accounts; }
    void reloadAccounts();
    int rowOfAccount(const std::shared_ptr<QVPayPalAccount>& account) const;

    // The account whose credentials are being edited, and its dictionaries.
    std::shared_ptr<QVPayPalAccount> previouslySelectedAccount() const { return m_previouslySelectedAccount; }
    const std::optional<QVariantMap>& selectedAccountCredentials() const { return m_selectedAccountCredentials; }
    const std::optional<QVariantMap>& oldSelectedAccountCredentials() const { return m_oldSelectedAccountCredentials; }
    // A field the user edited; ignored while no account is loaded.
    void setSelectedCredentialValue(const QString& key, const QVariant& value);
    // The name (PayPal e-mail address) of the account being edited.
    void setSelectedAccountName(const QString& name);
    const QSet<QString>& modifiedAccountIDs() const { return m_modifiedAccountIDs; }

    // Why credentials cannot be read or stored at the moment; empty when they can.
    QString keychainProblem() const { return m_keychainProblem; }

    // Leaving the selected account (a click on another row): checks once per 0.8 seconds.
    bool shouldLeaveSelectedAccount();
    // The four rules over the cleaned values; true when the user may leave the account.
    bool validateCredentialsShowCancel(bool showCancel);
    // The cleaned value of a credential key, written back when cleaning changed it.
    QString removeControlCharactersFromSelectedAccountCredentialsKey(const QString& key);

    // Commits the account being edited, then loads the selected one (null: none).
    void selectionDidChange(const std::shared_ptr<QVPayPalAccount>& selected);

    // A new last account with a placeholder name, saved; the caller selects it.
    std::shared_ptr<QVPayPalAccount> addAccount();
    enum class RemoveResult { NothingSelected, Cancelled, Removed };
    // Asks first; then deletes the account and its keychain item.
    RemoveResult removeAccount(const std::shared_ptr<QVPayPalAccount>& account);
    // Moves the rows to land above proposedRow; false when the drop is refused.
    bool moveAccounts(const std::vector<int>& draggedRows, int proposedRow);

    // The window closes: commit, then ask for the first download of every edited account that exists.
    void windowWillClose();

    // The placeholder name of a new account.
    static QString newAccountPlaceholderName();

signals:
    // The list of accounts was read again.
    void accountsChanged();
    // The accounts kept their set but changed their order.
    void accountsReordered();
    // One account's name changed.
    void accountChanged(int row);
    void selectedCredentialsChanged();
    void keychainProblemChanged(const QString& problem);

private:
    void commitSelectedAccount();
    void loadSelectedAccount(const std::shared_ptr<QVPayPalAccount>& account);
    void forgetSelectedAccount();
    void setKeychainProblem(const QString& problem);

    app::AccountServices& m_services;
    std::vector<std::shared_ptr<QVPayPalAccount>> m_accounts;
    std::optional<QVariantMap> m_selectedAccountCredentials;
    std::optional<QVariantMap> m_oldSelectedAccountCredentials;
    std::shared_ptr<QVPayPalAccount> m_previouslySelectedAccount;
    QSet<QString> m_modifiedAccountIDs;
    QString m_keychainProblem;
    QTimer* m_validatingCredentials;
    bool m_committing = false;
};
