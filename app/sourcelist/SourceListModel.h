#pragma once
// The source list's model: the groups "ACCOUNTS" and "SMART FOLDERS", under them the active accounts
// (by uniqueID, in the order given) and the smart folders (by name). Account rows carry their
// balance line; showing an account never creates one.

#include "app/sourcelist/QVOutlineGroup.h"

#include <QtCore/QAbstractItemModel>
#include <QtCore/QSet>
#include <QtCore/QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace store {
class ManagedObjectContext;
}
class QVSmartFolder;
class QVPayPalAccount;

namespace app::sourcelist {

enum class ItemKind { Group, Account, SmartFolder };

enum Role {
    KindRole = Qt::UserRole + 1, // int of ItemKind
    UniqueIDRole,                // account or smart folder uniqueID
    BalanceRole,                 // account: formatted primary balance (may be empty)
    DateRole,                    // account: time or date of the balance, or "Invalid credentials!"
    CredentialTroubleRole,       // account: bool
    GroupTypeRole,               // group: QVOutlineGroup::Type
};

class SourceListModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit SourceListModel(QObject* parent = nullptr);
    ~SourceListModel() override;

    void setContext(store::ManagedObjectContext* context);
    // Rebuilds every row: the given account IDs, the smart folders fetched again.
    void reload(const QStringList& activeAccountIDs, const QSet<QString>& accountsWithCredentialTroubles);
    void reload();

    const std::vector<QVOutlineGroup>& groups() const { return m_groups; }
    const QStringList& accountIDs() const { return m_accountIDs; }
    const std::vector<std::shared_ptr<QVSmartFolder>>& smartFolders() const { return m_smartFolders; }

    QModelIndex groupIndex(QVOutlineGroup::Type type) const;
    QModelIndex indexOfAccount(const QString& uniqueID) const;
    QModelIndex indexOfSmartFolder(const QString& uniqueID) const;
    std::shared_ptr<QVSmartFolder> smartFolderAt(const QModelIndex& index) const;
    QString accountIDAt(const QModelIndex& index) const;
    static ItemKind kindOf(const QModelIndex& index);

    // The account with the ID, without inserting one when there is none.
    std::shared_ptr<QVPayPalAccount> existingAccount(const QString& uniqueID) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // "Invalid credentials!" or the balance time (today) or date (other days) of the account.
    static QString balanceDateText(const QVPayPalAccount& account, const QDateTime& now);
    static QString balanceText(const QVPayPalAccount& account);

private:
    store::ManagedObjectContext* m_context = nullptr;
    std::vector<QVOutlineGroup> m_groups;
    QStringList m_accountIDs;
    QSet<QString> m_troubles;
    std::vector<std::shared_ptr<QVSmartFolder>> m_smartFolders;
};

} // namespace app::sourcelist
