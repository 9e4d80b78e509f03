/*
 * Turns a moment into the file name of a store copy and such a name back into its moment. Writing
 * converts to the formatter's time zone and pads each number to a fixed width. Reading checks
 * length and separators, then digits, then the calendar, and gives nothing at the first mismatch.
 * Both directions need the same time zone, or the moment read back is shifted.
 */
#include "store/copies/QVStoreCopyNames.h"

namespace {

// "yyyy-MM-dd_HHmmss" has 17 characters.
constexpr qsizetype kDateLength = 17;

// Fills a row of zeros from the right: 5 at width 2 gives "05", and 0 stays "00".
void appendDigits(QString& out, int value, int width)
{
    QString digits(width, QLatin1Char('0'));
    for (int i = width - 1; i >= 0 && value > 0; --i, value /= 10)
        digits[i] = QLatin1Char(char('0' + value % 10));
    out += digits;
}

// The number in text[from, from + width) when every character there is an ASCII digit.
std::optional<int> readDigits(QStringView text, qsizetype from, qsizetype width)
{
    // At most four digits are read per call, so the value ends at 9999 and can't overflow.
    int value = 0;
    for (qsizetype i = from; i < from + width; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c - u'0');
    }
    return value;
}

} // namespace

QVBackupDateFormatter::QVBackupDateFormatter()
    : m_timeZone(QTimeZone::systemTimeZone())
{
}

QVBackupDateFormatter::QVBackupDateFormatter(const QTimeZone& timeZone)
    : m_timeZone(timeZone.isValid() ? timeZone : QTimeZone::systemTimeZone())
{
}

QString QVBackupDateFormatter::stringFromDate(const QDateTime& date) const
{
    // Written by hand rather than through a locale: file names must not depend on the user's digits.
    const QDateTime local = date.toTimeZone(m_timeZone);
    const QDate d = local.date();
    const QTime t = local.time();
    QString out;
    out.reserve(kDateLength);
    appendDigits(out, d.year() < 0 ? 0 : d.year(), 4);
    out += QLatin1Char('-');
    appendDigits(out, d.month(), 2);
    out += QLatin1Char('-');
    appendDigits(out, d.day(), 2);
    out += QLatin1Char('_');
    appendDigits(out, t.hour(), 2);
    appendDigits(out, t.minute(), 2);
    appendDigits(out, t.second(), 2);
    return out;
}

std::optional<QDateTime> QVBackupDateFormatter::dateFromString(QStringView text) const
{
    // The length is tested first; the indexing here and in readDigits relies on it.
    if (text.size() != kDateLength || text[4] != u'-' || text[7] != u'-' || text[10] != u'_')
        return std::nullopt;
    const auto year = readDigits(text, 0, 4);
    const auto month = readDigits(text, 5, 2);
    const auto day = readDigits(text, 8, 2);
    const auto hour = readDigits(text, 11, 2);
    const auto minute = readDigits(text, 13, 2);
    const auto second = readDigits(text, 15, 2);
    if (!year || !month || !day || !hour || !minute || !second || *year == 0)
        return std::nullopt;
    // Digits alone prove little: 2023-02-30 or hour 24 gets this far and is refused as invalid.
    const QDate date(*year, *month, *day);
    const QTime time(*hour, *minute, *second);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    // When clocks go back, an hour occurs twice and both passes give the same text, so the result
    // is just one of the two moments.
    QDateTime result(date, time, m_timeZone);
    // A time in a daylight-saving gap was never written by us.
    if (!result.isValid() || result.date() != date || result.time() != time)
        return std::nullopt;
    return result;
}

QString QVBackupDateFormatter::fileNameForDate(const QDateTime& date) const
{
    return kQVAuctionDataBackupFilePrefix + stringFromDate(date) + kQVAuctionDataBackupFileSuffix;
}

// Tests only the outside: 8 + 17 + 5 = 30 characters, the prefix and the suffix. The middle may
// still be no date.
bool QVBackupDateFormatter::hasCopyNameShape(QStringView fileName)
{
    const qsizetype length =
        kQVAuctionDataBackupFilePrefix.size() + kQVAuctionDataBackupFileDateFormat.size() +
        kQVAuctionDataBackupFileSuffix.size();
    return fileName.size() == length && fileName.startsWith(kQVAuctionDataBackupFilePrefix) &&
           fileName.endsWith(kQVAuctionDataBackupFileSuffix);
}

std::optional<QDateTime> QVBackupDateFormatter::dateOfFileName(QStringView fileName) const
{
    if (!hasCopyNameShape(fileName))
        return std::nullopt;
    // The shape test guarantees that these 17 characters exist after the prefix.
    return dateFromString(fileName.mid(kQVAuctionDataBackupFilePrefix.size(), kDateLength));
}
