#pragma once
// Completion and resolution of the receivers typed into the send-money window, over the money
// receivers the application knows. Widget-free.

#include "app/sheets/QVSheetServices.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

class QVPayeeSearch {
    Q_DECLARE_TR_FUNCTIONS(QVPayeeSearch)

public:
    explicit QVPayeeSearch(QList<QVPayeeEntry> receivers = {});

    // "name <email>" when both are set, else the one that is.
    static QString displayName(const QVPayeeEntry& receiver);
    // A plain mailbox: local part, "@", a domain with a dot; no blanks, angle brackets or commas.
    static bool isEmailAddress(const QString& text);

    // The known receivers whose e-mail or name contains one of the words of text (case and
    // diacritics ignored), in list order; all of them for an empty text, none for blanks only.
    QList<QVPayeeEntry> receiversForSubstring(const QString& text) const;

    // What one typed token stands for: a known receiver whose display text it is or whose address
    // it names, else a new receiver for a bare or bracketed e-mail address. Nothing when the token
    // names no e-mail address (the window refuses it before anything is sent).
    std::optional<QVPayeeEntry> resolve(const QString& token) const;

    // Splits the token field's text at commas and semicolons; empty tokens are dropped.
    static QStringList tokens(const QString& text);

    struct Resolution {
        QList<QVPayeeEntry> receivers; // in token order, each address once
        QStringList refused;            // tokens that name no e-mail address
    };
    Resolution resolveAll(const QString& text) const;

private:
    QList<QVPayeeEntry> m_receivers;
    // Lower-cased e-mail address and display text -> first receiver with it, so that resolving many
    // tokens costs one look-up each.
    QHash<QString, qsizetype> m_byEmail;
    QHash<QString, qsizetype> m_byDisplayName;
    QHash<QString, QList<qsizetype>> m_byName;
};
