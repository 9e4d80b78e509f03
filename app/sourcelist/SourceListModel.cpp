/*
 * Serves a two-level tree to Qt views from three lists held in memory: the groups, the account IDs
 * and the smart folders. An index stores no pointer, only its row and an internalId naming its
 * level and group, so kindOf, parent and data work out everything from those two numbers. Smart
 * folders are fetched once per reload, while account rows hold just an ID and look the account up
 * in the store whenever a view asks for its name, date or balance. Changes to the lists go through
 * reload, which resets the whole model.
 */
#include "app/sourcelist/SourceListModel.h"

#include "store/entities/QVLocaleFormatting.h"
#include "store/entities/QVPayPalAccount.h"
#include "store/entities/QVPayPalCurrencyAmount.h"
#include "store/entities/QVSmartFolder.h"
#include "store/persistence/ManagedObjectContext.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QLocale>

#include <algorithm>

namespace app::sourcelist {

namespace {
// internalId of an index: the group rows use 0, children the group type + 1.
constexpr quintptr kGroupRow = 0;
} // namespace

SourceListModel::SourceListModel(QObject* parent) : QAbstractItemModel(parent)
{
    // The order here is the row order of the groups; other code finds a group by its type through
    // groupIndex, not by a fixed row.
    m_groups = {QVOutlineGroup::groupWithName(QCoreApplication::translate("SourceList", "ACCOUNTS"),
                                              QVOutlineGroup::Accounts, true),
                QVOutlineGroup::groupWithName(QCoreApplication::translate("SourceList", "SMART FOLDERS"),
                                              QVOutlineGroup::SmartFolders, true)};
}

SourceListModel::~SourceListModel() = default;

void SourceListModel::setContext(store::ManagedObjectContext* context)
{
    // The pointer is kept without ownership, so the context must outlive its use here. Null is
    // allowed: the reload then leaves no smart folders, and account rows show their bare IDs.
    m_context = context;
    reload();
}

void SourceListModel::reload(const QStringList& activeAccountIDs, const QSet<QString>& accountsWithCredentialTroubles)
{
    // Every list changes between begin and end, because a reset makes views drop their old
    // indexes; rows changed outside it would leave them pointing at the wrong items.
    beginResetModel();
    m_accountIDs = activeAccountIDs;
    m_troubles = accountsWithCredentialTroubles;
    m_smartFolders.clear();
    if (m_context) {
        // A failed fetch leaves the list empty, since it was cleared before.
        if (auto r = QVSmartFolder::allSmartFoldersInManagedObjectContext(*m_context))
            m_smartFolders = std::move(r.value());
        // Stable, so folders with equal names keep the order the fetch gave them.
        std::stable_sort(m_smartFolders.begin(), m_smartFolders.end(),
                         [](const auto& a, const auto& b) { return a->name() < b->name(); });
    }
    endResetModel();
}

void SourceListModel::reload()
{
    reload(m_accountIDs, m_troubles);
}

QModelIndex SourceListModel::groupIndex(QVOutlineGroup::Type type) const
{
    for (size_t i = 0; i < m_groups.size(); ++i)
        if (m_groups[i].type() == type)
            return index(int(i), 0);
    return {};
}

QModelIndex SourceListModel::indexOfAccount(const QString& uniqueID) const
{
    // indexOf gives -1 for an unknown ID, which becomes an invalid index.
    const int row = int(m_accountIDs.indexOf(uniqueID));
    return row < 0 ? QModelIndex() : index(row, 0, groupIndex(QVOutlineGroup::Accounts));
}

QModelIndex SourceListModel::indexOfSmartFolder(const QString& uniqueID) const
{
    for (size_t i = 0; i < m_smartFolders.size(); ++i)
        if (m_smartFolders[i]->uniqueID() == uniqueID)
            return index(int(i), 0, groupIndex(QVOutlineGroup::SmartFolders));
    return {};
}

ItemKind SourceListModel::kindOf(const QModelIndex& index)
{
    // An invalid index counts as a group too, so callers that must tell the root from a group row
    // check isValid first.
    if (!index.isValid() || index.internalId() == kGroupRow)
        return ItemKind::Group;
    return index.internalId() == quintptr(QVOutlineGroup::Accounts) + 1 ? ItemKind::Account : ItemKind::SmartFolder;
}

std::shared_ptr<QVSmartFolder> SourceListModel::smartFolderAt(const QModelIndex& index) const
{
    if (!index.isValid() || kindOf(index) != ItemKind::SmartFolder || size_t(index.row()) >= m_smartFolders.size())
        return nullptr;
    return m_smartFolders[size_t(index.row())];
}

QString SourceListModel::accountIDAt(const QModelIndex& index) const
{
    if (!index.isValid() || kindOf(index) != ItemKind::Account || index.row() >= m_accountIDs.size())
        return {};
    return m_accountIDs.at(index.row());
}

std::shared_ptr<QVPayPalAccount> SourceListModel::existingAccount(const QString& uniqueID) const
{
    if (!m_context || uniqueID.isEmpty())
        return nullptr;
    // The limit of one is enough because only the first match is used. No match and a failed fetch
    // both end as null.
    store::FetchRequest request(QString::fromUtf8(QVPayPalAccount::entityName),
                                store::Predicate::fromFormat(u"uniqueID == %@", {store::Value(uniqueID)}).value());
    request.limit = 1;
    auto r = m_context->fetch<QVPayPalAccount>(request);
    return r && !r.value().empty() ? r.value().front() : nullptr;
}

QModelIndex SourceListModel::index(int row, int column, const QModelIndex& parent) const
{
    // rowCount gives 0 for accounts and smart folders, so this range check already refuses
    // children below them.
    if (column != 0 || row < 0 || row >= rowCount(parent))
        return {};
    if (!parent.isValid())
        return createIndex(row, 0, kGroupRow);
    if (kindOf(parent) != ItemKind::Group)
        return {};
    // The group's type is stored, not its row, and 1 is added so that a type of 0 cannot be
    // mistaken for kGroupRow. parent takes the 1 off again and looks the group up by type.
    return createIndex(row, 0, quintptr(m_groups[size_t(parent.row())].type()) + 1);
}

QModelIndex SourceListModel::parent(const QModelIndex& child) const
{
    if (!child.isValid() || child.internalId() == kGroupRow)
        return {};
    return groupIndex(QVOutlineGroup::Type(child.internalId() - 1));
}

int SourceListModel::rowCount(const QModelIndex& parent) const
{
    // The root has to be handled before kindOf, which would report it as a group and lead to
    // reading its row of -1.
    if (!parent.isValid())
        return int(m_groups.size());
    if (parent.column() != 0 || kindOf(parent) != ItemKind::Group || size_t(parent.row()) >= m_groups.size())
        return 0;
    return m_groups[size_t(parent.row())].type() == QVOutlineGroup::Accounts ? int(m_accountIDs.size())
                                                                             : int(m_smartFolders.size());
}

int SourceListModel::columnCount(const QModelIndex&) const
{
    return 1;
}

Qt::ItemFlags SourceListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Group rows are headings: enabled, but they cannot be selected.
    if (kindOf(index) == ItemKind::Group)
        return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

QString SourceListModel::balanceDateText(const QVPayPalAccount& account, const QDateTime& now)
{
    const auto when = account.lastUpdateOfPrimBalance();
    if (!when)
        return {};
    // The store keeps microseconds and Qt takes milliseconds: 1700000000000000 becomes
    // 1700000000000. The result is in local time, so the day is compared with now as the user's
    // clock shows it.
    const QDateTime d = QDateTime::fromMSecsSinceEpoch(when->microseconds / 1000);
    if (d.date() == now.date())
        return QLocale().toString(d.time(), QLocale::ShortFormat);
    return qv::format::mediumDateString(when->microseconds);
}

QString SourceListModel::balanceText(const QVPayPalAccount& account)
{
    // Null entries are skipped, and the first balance in the primary currency wins.
    const QString primary = account.primaryBalanceCurrencyID();
    for (const auto& balance : account.balances())
        if (balance && balance->currencyID() == primary)
            return balance->localizedDescription();
    return {};
}

QVariant SourceListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const ItemKind kind = kindOf(index);
    if (role == KindRole)
        return int(kind);
    switch (kind) {
    case ItemKind::Group: {
        if (size_t(index.row()) >= m_groups.size())
            return {};
        const QVOutlineGroup& g = m_groups[size_t(index.row())];
        if (role == Qt::DisplayRole)
            return g.name();
        if (role == GroupTypeRole)
            return g.type();
        return {};
    }
    case ItemKind::SmartFolder: {
        const auto folder = smartFolderAt(index);
        if (!folder)
            return {};
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
            return folder->name();
        if (role == UniqueIDRole)
            return folder->uniqueID();
        return {};
    }
    case ItemKind::Account: {
        const QString id = accountIDAt(index);
        if (role == UniqueIDRole)
            return id;
        if (role == CredentialTroubleRole)
            return m_troubles.contains(id);
        // Views ask for many other roles, such as fonts and icons, for each row they paint.
        // Leaving here spares a store fetch for those.
        if (role != Qt::DisplayRole && role != Qt::ToolTipRole && role != BalanceRole && role != DateRole)
            return {};
        const auto account = existingAccount(id);
        // An account not yet in the store shows its ID as the name.
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
            return account ? account->name() : id;
        // Trouble is tested before the missing account, so the warning shows even when nothing is
        // stored yet. It takes the date's place and blanks the balance, which keeps an outdated
        // amount from standing beside it.
        if (m_troubles.contains(id))
            return role == DateRole ? QCoreApplication::translate("SourceList", "Invalid credentials!") : QString();
        if (!account)
            return {};
        if (role == DateRole)
            return balanceDateText(*account, QDateTime::currentDateTime());
        // No primary balance: no value at all, so the row keeps to one line.
        const QString balance = balanceText(*account);
        return balance.isEmpty() ? QVariant() : QVariant(balance);
    }
    }
    return {};
}

} // namespace app::sourcelist
