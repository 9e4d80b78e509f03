/*
 * Formats a mass payment record as text, with "(null)" for absent texts and dates and the
 * receivers as an indented list.
 */
#include "sync/QVMassPayInfo.h"

#include <QtCore/QDateTime>

namespace {

QString orNull(const QString& text)
{
    return text.isNull() ? QStringLiteral("(null)") : text;
}

// The platform's description form of a list of texts.
QString listDescription(const QStringList& items)
{
    if (items.isEmpty())
        return QStringLiteral("(\n)");
    QStringList lines;
    for (const QString& item : items) {
        // An empty item is quoted, and one other character is enough for quotes: abc_1 stays bare,
        // a-b becomes "a-b".
        bool plain = !item.isEmpty();
        for (QChar c : item)
            plain = plain && (c.isLetterOrNumber() || c == QLatin1Char('_'));
        lines.append(QStringLiteral("    ") + (plain ? item : QLatin1Char('"') + item + QLatin1Char('"')));
    }
    return QStringLiteral("(\n") + lines.join(QStringLiteral(",\n")) + QStringLiteral("\n)");
}

QString dateDescription(const std::optional<BWDate>& date)
{
    if (!date)
        return QStringLiteral("(null)");
    // The suffix is fixed because the time is in UTC; 90 seconds end in 00:01:30 +0000.
    return QDateTime::fromSecsSinceEpoch(date->seconds(), Qt::UTC).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
        + QStringLiteral(" +0000");
}

} // namespace

QString QVMassPayInfo::description() const
{
    // The amount is padded on the left to ten characters: 12.5 gives five spaces and 12.50, and a
    // missing amount reads as 0.00. One arg() call fills in all the texts, so a "%2" inside the
    // subject is not replaced.
    return QStringLiteral("<QVMassinfo %1 - amount: %2  currencyID: %3  subject: %4  message: %5  receiverEmails: %6  "
                          "transactionID: %7  resposeTimestamp: %8 uniqueID: %9>")
        .arg(QString::asprintf("%p", static_cast<const void*>(this)),
             QString::asprintf("%10.2f", m_amount.value_or(0.0)), orNull(m_currencyID), orNull(m_subject),
             orNull(m_message), listDescription(m_receiverEmails), orNull(m_transactionID),
             dateDescription(m_responseTimestamp), orNull(m_uniqueID));
}
