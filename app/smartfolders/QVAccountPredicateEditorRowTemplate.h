#pragma once
// The smart-folder editor's account row: "Account is / is not <account>", offering the store's
// accounts and every account the folder's predicate already names (an account deleted since is
// titled "Deleted Account"). Widget-free.

#include "app/smartfolders/QVPredicateRowTemplates.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMap>
#include <QtCore/QStringList>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QVPayPalAccount;

class QVAccountPredicateEditorRowTemplate {
    Q_DECLARE_TR_FUNCTIONS(QVAccountPredicateEditorRowTemplate)

public:
    static inline const QString kIdentifier = QStringLiteral("account");
    static inline const QString kKeyPath = QStringLiteral("account.uniqueID");

    // accounts: (unique ID, name) in index order. Nothing when no ID is listed.
    static std::optional<QVPredicateRowTemplate> templateWithAccounts(
        const QList<std::pair<QString, QString>>& accounts, const std::optional<store::Predicate>& existingPredicate);
    static std::optional<QVPredicateRowTemplate> templateWithAccounts(
        const std::vector<std::shared_ptr<QVPayPalAccount>>& accounts,
        const std::optional<store::Predicate>& existingPredicate);

    // The IDs the predicate compares "account.uniqueID" with, in order (compounds concatenated).
    static QStringList accountUniqueIDsInPredicate(const store::Predicate& predicate);

    // Where the editor puts the template among the others.
    static qsizetype insertionPosition(qsizetype templateCount) { return std::min<qsizetype>(templateCount, 2); }
};
