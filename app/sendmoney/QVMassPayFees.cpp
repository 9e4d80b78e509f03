/*
 * Estimates the fee of a payment from a property list of percentages and caps. fromFile() turns an
 * unreadable list into an empty table, feeFor() looks up and calculates, and feeEstimateString()
 * words the outcome. With an empty table each lookup finds nothing, so a failed load shows up as
 * "cannot estimate" and not as a fee of zero.
 */
#include "app/sendmoney/QVMassPayFees.h"

#include "platform/Bundle.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "store/entities/QVLocaleFormatting.h"

#include <cmath>

namespace {

// A number of the table: a plist <real> or <integer>, neither negative nor infinite. Text such as
// "0,02" is no number here, whatever the locale reads it as.
std::optional<double> number(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        break;
    default:
        return std::nullopt;
    }
    const double d = value.toDouble();
    if (!std::isfinite(d) || d < 0)
        return std::nullopt;
    return d;
}

} // namespace

QVMassPayFees::QVMassPayFees(QVariantMap table)
    : m_table(std::move(table))
{
}

QVMassPayFees QVMassPayFees::fromFile(const QString& path)
{
    // Stays unread here: the log line is the same whether the path is empty, the read fails or the
    // root is no dictionary.
    QString error;
    const QVariant table = path.isEmpty() ? QVariant() : platform::readPropertyList(path, &error);
    if (table.typeId() != QMetaType::QVariantMap) {
        platform::logError(QStringLiteral("couldn't load fee estimation parameters"));
        return QVMassPayFees();
    }
    return QVMassPayFees(table.toMap());
}

const QVMassPayFees& QVMassPayFees::shared()
{
    static const QVMassPayFees fees =
        fromFile(platform::Bundle::mainBundle().pathForResource(QStringLiteral("MassPayFees"), QStringLiteral("plist")));
    return fees;
}

std::optional<double> QVMassPayFees::feeFor(double amount, const QString& currencyCode) const
{
    const QVariant entryValue = m_table.value(currencyCode);
    // Also refuses a code that matches a top-level number such as "percent".
    if (entryValue.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap entry = entryValue.toMap();
    // An entry's own percent that is no number does not fall back to the table's.
    const QVariant ownPercent = entry.value(QStringLiteral("percent"));
    // The table's percent applies only if the entry has none. A text value in the entry counts as
    // present, so number() rejects it and there is no estimate.
    const std::optional<double> percent =
        number(ownPercent.isValid() ? ownPercent : m_table.value(QStringLiteral("percent")));
    const std::optional<double> max = number(entry.value(QStringLiteral("max")));
    if (!percent || !max)
        return std::nullopt;
    // The cap limits the fee: with percent 0.02 and max 1, an amount of 30 gives 0.6 and an amount
    // of 80 gives 1, not 1.6.
    return std::min(*max, *percent * amount);
}

QString QVMassPayFees::feeEstimateString(double amount, const QString& currencyCode) const
{
    // An amount near zero shows no text at all, even for a currency that is not in the table.
    if (std::fabs(amount) < 0.001)
        return {};
    const std::optional<double> fee = feeFor(amount, currencyCode);
    if (!fee)
        return tr("cannot estimate fees for this currency.");
    return tr("fee estimate: %1").arg(qv::format::currencyString(*fee, currencyCode));
}
