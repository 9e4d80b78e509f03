#pragma once
// The fee estimate of the send-money window, from the fee table "MassPayFees.plist" in the program's
// resources: per ISO currency code a dictionary with "percent" (the factor the amount is multiplied
// by) and "max" (the highest fee in that currency), and a top-level "percent" for entries without
// one. The table is an estimate that we keep ourselves; see resources/MassPayFees.plist.

#include <QtCore/QCoreApplication>
#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include <optional>

class QVMassPayFees {
    Q_DECLARE_TR_FUNCTIONS(QVMassPayFees)

public:
    explicit QVMassPayFees(QVariantMap table = {});

    // The program's table, loaded once per process; a table that cannot be loaded is logged
    // ("couldn't load fee estimation parameters") and is empty.
    static const QVMassPayFees& shared();
    static QVMassPayFees fromFile(const QString& path);

    // The fee for one receiver's amount; nothing when the table cannot tell for the currency.
    std::optional<double> feeFor(double amount, const QString& currencyCode) const;
    // The text under the amount: empty below 0.001, "fee estimate: ..." or
    // "cannot estimate fees for this currency.".
    QString feeEstimateString(double amount, const QString& currencyCode) const;

private:
    QVariantMap m_table;
};
