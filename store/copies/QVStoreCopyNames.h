#pragma once
// Names of the dated store copies: "Quorvel_" + the local time "yyyy-MM-dd_HHmmss" + ".data".
// The digits are always ASCII and the calendar Gregorian, whatever the user's locale, so a name
// written under one locale still parses under another.

#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtCore/QTimeZone>

#include <optional>

inline const QString kQVAuctionDataBackupFilePrefix = QStringLiteral("Quorvel_");
inline const QString kQVAuctionDataBackupFileDateFormat = QStringLiteral("yyyy-MM-dd_HHmmss");
inline const QString kQVAuctionDataBackupFileSuffix = QStringLiteral(".data");

// The folder of copies beside the store file.
inline const QString kQVStoreCopiesFolderName = QStringLiteral("Backups");

class QVBackupDateFormatter {
public:
    // The system's time zone unless one is given (tests).
    QVBackupDateFormatter();
    explicit QVBackupDateFormatter(const QTimeZone& timeZone);

    const QTimeZone& timeZone() const { return m_timeZone; }

    // "2024-05-01_134501" in the formatter's time zone; fractions of a second are dropped.
    QString stringFromDate(const QDateTime& date) const;
    // Exactly the form above; nothing for anything else, including a local time that does not exist.
    std::optional<QDateTime> dateFromString(QStringView text) const;

    // The full file name for a date.
    QString fileNameForDate(const QDateTime& date) const;
    // The date of a file name that counts as a copy: the exact length of prefix, format and suffix,
    // the prefix, the suffix and a middle part that parses.
    std::optional<QDateTime> dateOfFileName(QStringView fileName) const;
    static bool hasCopyNameShape(QStringView fileName);

private:
    QTimeZone m_timeZone;
};
