#pragma once
// Names of the notifications that the windows and the download progress post on the main thread
// and the application delegate observes.

#include <QtCore/QString>

// Accounts were added or deleted, or their credentials changed.
inline const QString kQVAccountsDidChangeNotification = QStringLiteral("QVAccountsDidChange");
// The user reordered the accounts.
inline const QString kQVSortedAccountsDidChangeNotification = QStringLiteral("QVSortedAccountsDidChange");
// The source-list selection changed its predicates, or a transaction was removed from the list; no object.
inline const QString kQVPredicatesDidChangeNotification = QStringLiteral("kQVPredicatesDidChangeNotification");
// A new account with credentials exists; the object is the account.
inline const QString kQVGetAccountTransactionsFirstTimeNotification =
    QStringLiteral("kQVGetAccountTransactionsFirstTimeNotification");
// Downloading has finished.
inline const QString kQVDatabaseDidChangeNotification = QStringLiteral("kQVDatabaseDidChangeNotification");
