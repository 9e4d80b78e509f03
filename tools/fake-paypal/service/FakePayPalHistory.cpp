/*
 * Builds made-up account histories from seeded random numbers, so that the same seed and period
 * give the same rows again. fakeHistoryAccount() derives the credentials, and a Generator then
 * appends rows to the account: run() steps through the period, picks a weighted kind per step and
 * lets add() shape the row from the common form that base() makes. Rows are stored as they are
 * made, because refunds and reversals look back for a payment and change its status. The balances
 * are worked out last, from the finished list. The two append functions send an existing account
 * down the same path.
 */
#include "tools/fake-paypal/service/FakePayPalHistory.h"

#include "tools/fake-paypal/service/FakePayPalService.h"

#include <QtCore/QDateTime>
#include <QtCore/QRandomGenerator>
#include <QtCore/QSet>

#include <cmath>

namespace fakepaypal {

namespace {

constexpr qint64 kSecond = 1000000;

const QStringList kCurrencies = {QStringLiteral("USD"), QStringLiteral("EUR"), QStringLiteral("GBP"),
                                 QStringLiteral("CAD"), QStringLiteral("AUD"), QStringLiteral("JPY")};
const QStringList kFirstNames = {QStringLiteral("Ada"),   QStringLiteral("Brian"), QStringLiteral("Chloé"),
                                 QStringLiteral("Dmitri"), QStringLiteral("Emma"),  QStringLiteral("Farid"),
                                 QStringLiteral("Grace"), QStringLiteral("Hiro"),  QStringLiteral("Inès"),
                                 QStringLiteral("Jonas")};
const QStringList kLastNames = {QStringLiteral("Buyer"),  QStringLiteral("Müller"), QStringLiteral("O'Neill"),
                                QStringLiteral("Tanaka"), QStringLiteral("Rossi"),  QStringLiteral("Dubois"),
                                QStringLiteral("Smith"),  QStringLiteral("Novák")};
const QStringList kCountries = {QStringLiteral("US"), QStringLiteral("DE"), QStringLiteral("GB"), QStringLiteral("FR"),
                                QStringLiteral("JP"), QStringLiteral("CA")};

// What one generated row is; weights out of 100.
enum class Kind {
    Received,
    Sent,
    Refund,
    Reversal,
    MassPayment,
    CurrencyConversion,
    Withdrawal,
    Bill,
    Authorization,
    SubscriptionCreation,
    SubscriptionCancellation,
    SubscriptionPayment
};
// The weights add up to 100, the range pickKind() rolls in. If a change lowers the sum, the rest
// falls to Received; if it raises the sum, the kinds at the end lose their share.
const QList<QPair<Kind, int>> kWeights = {
    {Kind::Received, 42},          {Kind::Sent, 12},        {Kind::Refund, 8},
    {Kind::Reversal, 2},           {Kind::MassPayment, 4},  {Kind::CurrencyConversion, 5},
    {Kind::Withdrawal, 4},         {Kind::Bill, 4},         {Kind::Authorization, 4},
    {Kind::SubscriptionCreation, 3}, {Kind::SubscriptionCancellation, 2}, {Kind::SubscriptionPayment, 10}};

// Makes one batch of rows on its own copy of the account; run() hands the result back and the
// caller has to assign it. The rows depend on the order in which m_random is asked: an added,
// dropped or moved draw changes what follows for the same seed.
class Generator {
public:
    Generator(quint32 seed, FakePayPalAccount account)
        : m_random(seed), m_account(std::move(account))
    {
        // Reads the number behind "seller": "seller3_api1.example.com" gives 3, so position 2
        // picks GBP, and the fifth account is back at USD. A username without such a number reads
        // as 0, which std::max turns into USD instead of a negative position.
        const int index = m_account.username.mid(qsizetype(qstrlen("seller"))).section(u'_', 0, 0).toInt();
        m_primary = kCurrencies[std::max(index - 1, 0) % 4];
        // IDs the account already has count as taken; otherwise appending with a seed used before
        // could draw them again.
        for (const FakeTransaction& t : m_account.transactions)
            m_ids.insert(t.transactionID);
    }

    // Adds rows until at least `count` are new, then recomputes the balances. A currency
    // conversion adds two rows in one pass, so the batch can end one above `count`.
    FakePayPalAccount run(int count, qint64 oldest, qint64 newest)
    {
        // Timestamps rise by random steps so that the rows spread over the whole period.
        const qsizetype first = m_account.transactions.size();
        // Leaves at least two seconds per row, so with a shorter or empty period the rows start
        // before `oldest`. For 250 rows over 365 days the span is 31536000 s and a step 126144 s,
        // about 35 hours.
        const qint64 span = std::max<qint64>(newest - oldest, qint64(count) * 2 * kSecond);
        const qint64 step = span / std::max(count, 1);
        qint64 time = newest - span;
        while (m_account.transactions.size() - first < count) {
            const qint64 made = m_account.transactions.size() - first;
            // The jitter stays below one step and is cut to whole seconds, so a later row cannot
            // fall before an earlier one, and the last stays before `newest`.
            const qint64 jitter = qint64(m_random.bounded(quint64(std::max<qint64>(step, 1)))) / kSecond * kSecond;
            time = std::max(time, newest - span + made * step + jitter);
            add(pickKind(), time);
        }
        m_account.balances = balances();
        return m_account;
    }

private:
    // Takes weights off the roll until the rest falls inside one. A roll of 60 becomes 18 after
    // Received and 6 after Sent, which is below 8: a Refund.
    Kind pickKind()
    {
        int roll = m_random.bounded(100);
        for (const auto& [kind, weight] : kWeights) {
            if (roll < weight)
                return kind;
            roll -= weight;
        }
        return Kind::Received;
    }

    QString pick(const QStringList& list) { return list[m_random.bounded(int(list.size()))]; }

    QString currency()
    {
        // About 79 of 100 draws give the main currency: 75 directly and a sixth of the other 25,
        // because the list holds the main currency as well.
        return m_random.bounded(100) < 75 ? m_primary : pick(kCurrencies);
    }

    // Draws 17 letters or digits until the result is new to this account and reserves it at once.
    // IDs are unique within the account, not checked across accounts.
    QString nextID()
    {
        static const char kAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
        for (;;) {
            QString id;
            for (int i = 0; i < 17; ++i)
                id += QLatin1Char(kAlphabet[m_random.bounded(36)]);
            if (!m_ids.contains(id)) {
                m_ids.insert(id);
                return id;
            }
        }
    }

    static QString amountText(double value, const QString& currency)
    {
        return QString::number(value, 'f', currency == u"JPY" ? 0 : 2);
    }

    double randomAmount(const QString& currency)
    {
        // From 1.00 to 500.99 in steps of a cent. Yen amounts are the same figure times 100, so
        // 12.34 becomes 1234; rounding removes what the binary fraction leaves over.
        const double value = 1 + m_random.bounded(50000) / 100.0;
        return currency == u"JPY" ? std::round(value * 100) : value;
    }

    // A transaction with every detail filled, between the account and a random person.
    FakeTransaction base(qint64 time, double gross, const QString& currency)
    {
        // example() works out fee and net from the gross: a positive one has a fee taken off, zero
        // or a negative one has none. Type and status stay as they come from there; add() changes
        // them where a kind needs it.
        FakeTransaction t = FakeTransaction::example(nextID(), time, amountText(gross, currency), currency);
        const QString first = pick(kFirstNames);
        const QString last = pick(kLastNames);
        const QString payerEmail = QStringLiteral("%1.%2.%3@example.com")
                                       .arg(asciiLetters(first), asciiLetters(last))
                                       .arg(m_random.bounded(1000));
        t.payer = payerEmail;
        t.payerDisplayName = first + u' ' + last;
        t.firstName = first;
        t.lastName = last;
        t.middleName.clear();
        t.salutation.clear();
        t.suffix.clear();
        t.address.name = t.payerDisplayName;
        t.payerCountry = pick(kCountries);
        if (m_random.bounded(4) != 0)
            t.payerBusiness.clear();
        t.payerID = QStringLiteral("PAYER%1").arg(t.transactionID.left(8));
        // The account is the receiver until makeOutgoing() swaps the sides. refundable() uses this
        // ID to tell received payments.
        t.receiverID = m_account.palID;
        t.receiverEmail = fakeHistoryAccountEmail(m_account);
        t.receiverBusiness = QStringLiteral("Fake Shop %1").arg(m_account.palID.right(4));
        t.paymentStatus.clear();
        t.transactionType = pick({QStringLiteral("web-accept"), QStringLiteral("cart"), QStringLiteral("express-checkout")});
        t.subject = QStringLiteral("Order %1").arg(m_account.transactions.size() + 1);
        t.invoiceID = QStringLiteral("INV-%1").arg(t.transactionID.left(10));
        t.custom.clear();
        t.memo.clear();
        t.items.resize(1 + m_random.bounded(2));
        for (FakePaymentItem& item : t.items)
            item.amount = {currency, amountText(gross / double(t.items.size()), currency)};
        return t;
    }

    // "Chloé" -> "chloe", "O'Neill" -> "oneill": what an e-mail address may hold.
    static QString asciiLetters(const QString& name)
    {
        QString letters;
        // Decomposing first turns "é" into "e" plus a combining mark, so the filter drops the mark
        // and keeps the letter.
        for (QChar c : name.normalized(QString::NormalizationForm_D).toLower()) {
            if (c >= u'a' && c <= u'z')
                letters += c;
        }
        return letters;
    }

    // An outgoing transaction: the account pays, without fee.
    void makeOutgoing(FakeTransaction& t, const QString& currency)
    {
        // After the swap the other person's ID is the receiver's. `payer` keeps that person's
        // address, and the receiver address is copied from it, so callers that clear `payer` must
        // do so after this call.
        std::swap(t.payerID, t.receiverID);
        t.payerID = m_account.palID;
        t.receiverEmail = t.payer;
        t.receiverBusiness.clear();
        t.feeAmount = {currency, amountText(0, currency)};
        t.netAmount = t.grossAmount;
        t.transactionType = QStringLiteral("send-money");
        t.items.clear();
    }

    void add(Kind kind, qint64 time)
    {
        const QString cur = currency();
        switch (kind) {
        case Kind::Received:
        case Kind::SubscriptionPayment: {
            FakeTransaction t = base(time, randomAmount(cur), cur);
            // Of 100 rows about 6 are pending, 2 denied, 2 canceled and 1 removed; the other 89
            // keep the status from base(). balances() skips the four statuses set here.
            const int roll = m_random.bounded(100);
            if (roll < 6) {
                t.status = QStringLiteral("Pending");
                t.pendingReason = QStringLiteral("echeck");
                t.paymentType = QStringLiteral("echeck");
            } else if (roll < 8) {
                t.status = QStringLiteral("Denied");
            } else if (roll < 10) {
                t.status = QStringLiteral("Canceled");
                t.paymentStatus = QStringLiteral("Voided");
            } else if (roll < 11) {
                t.status = QStringLiteral("Removed");
                t.paymentStatus = QStringLiteral("None");
            }
            // The "subscr" prefix puts the row under the Subscription search class. The
            // subscription ID is cut from this row's own ID, so it links to no creation row.
            if (kind == Kind::SubscriptionPayment) {
                t.transactionType = QStringLiteral("subscr-payment");
                t.hasSubscription = true;
                t.subscription.subscriptionID = QStringLiteral("S-%1").arg(t.transactionID.left(12));
                t.subscription.subscriptionDate = time - 30LL * 86400 * kSecond;
                t.subscription.terms = {{QStringLiteral("Monthly"), t.grossAmount}};
            }
            add(t);
            return;
        }
        case Kind::Sent: {
            FakeTransaction t = base(time, -randomAmount(cur), cur);
            makeOutgoing(t, cur);
            add(t);
            return;
        }
        case Kind::Refund:
        case Kind::Reversal: {
            // Points into the account's list. It stays valid through base(), which appends
            // nothing, but not past add(t), which may move the list; the changes to the original
            // therefore come before that.
            FakeTransaction* original = refundable();
            // With nothing to refund, as at the start of a history, a received payment takes the
            // row's place, so the count still rises.
            if (!original) {
                add(Kind::Received, time);
                return;
            }
            const QString currency = original->grossAmount.currencyID;
            const double paid = original->grossAmount.value.toDouble();
            const bool full = kind == Kind::Reversal || m_random.bounded(2) == 0;
            // A partial refund is 40 percent, rounded down to the cent: 12.34 * 40 = 493.6 becomes
            // 4.93. The lower bound keeps a tiny payment from giving a refund of zero.
            const double back = full ? paid : std::max(currency == u"JPY" ? 1.0 : 0.01, std::floor(paid * 40) / 100);
            FakeTransaction t = base(time, -back, currency);
            t.type = kind == Kind::Refund ? QStringLiteral("Refund") : QStringLiteral("Reversal");
            t.payer = original->payer;
            t.payerDisplayName = original->payerDisplayName;
            t.payerID = original->payerID;
            t.parentTransactionID = original->transactionID;
            t.feeAmount = {currency, amountText(0, currency)};
            t.netAmount = t.grossAmount;
            t.transactionType = QStringLiteral("none");
            t.reasonCode = kind == Kind::Reversal ? QStringLiteral("chargeback") : QStringLiteral("refund");
            t.items.clear();
            // Either way the original is no longer "Completed", so refundable() does not offer it
            // again. Its net amount still counts in balances(), and the negative row offsets it:
            // 100.00 received nets 96.80, and a full refund leaves -3.20, the fee.
            if (kind == Kind::Reversal) {
                original->status = QStringLiteral("Reversed");
                original->paymentStatus = QStringLiteral("Reversed");
            } else {
                original->status = full ? QStringLiteral("Refunded") : QStringLiteral("Partially Refunded");
                original->paymentStatus = full ? QStringLiteral("Refunded") : QStringLiteral("Partially-Refunded");
            }
            add(t);
            return;
        }
        case Kind::MassPayment: {
            // As the MassPay operation leaves it: one debit of receivers × amount, no fee.
            const int receivers = 2 + m_random.bounded(3);
            const double each = randomAmount(cur);
            FakeTransaction t = base(time, -each * receivers, cur);
            makeOutgoing(t, cur);
            t.transactionType = QStringLiteral("mass-pay");
            t.subject = QStringLiteral("Payout %1").arg(m_account.transactions.size() + 1);
            add(t);
            return;
        }
        case Kind::CurrencyConversion: {
            QString other = pick(kCurrencies);
            if (other == m_primary)
                other = m_primary == u"USD" ? QStringLiteral("EUR") : QStringLiteral("USD");
            const double amount = randomAmount(m_primary);
            FakeTransaction debit = base(time, -amount, m_primary);
            makeOutgoing(debit, m_primary);
            debit.type = QStringLiteral("Currency Conversion (debit)");
            debit.payer.clear();
            debit.payerDisplayName = QStringLiteral("From %1").arg(m_primary);
            debit.transactionType = QStringLiteral("none");
            add(debit);
            // The second half has the debit's time and a flat rate of 0.9 whatever the currencies:
            // 100.00 out, 90.00 in. Its gross is positive, so the fee from base() has to be
            // replaced by zero.
            FakeTransaction credit = base(time, amount * 0.9, other);
            credit.type = QStringLiteral("Currency Conversion (credit)");
            credit.payer.clear();
            credit.payerDisplayName = QStringLiteral("To %1").arg(other);
            credit.feeAmount = {other, amountText(0, other)};
            credit.netAmount = credit.grossAmount;
            credit.transactionType = QStringLiteral("none");
            credit.items.clear();
            add(credit);
            return;
        }
        case Kind::Withdrawal: {
            FakeTransaction t = base(time, -randomAmount(m_primary), m_primary);
            makeOutgoing(t, m_primary);
            t.type = QStringLiteral("Transfer");
            t.payer.clear();
            t.payerDisplayName = QStringLiteral("Bank Account");
            t.transactionType = QStringLiteral("none");
            add(t);
            return;
        }
        case Kind::Bill: {
            FakeTransaction t = base(time, randomAmount(cur), cur);
            t.type = QStringLiteral("Bill");
            // Pending keeps the requested amount out of balances(), as it does for the
            // authorization below.
            t.status = QStringLiteral("Pending");
            t.feeAmount = {cur, amountText(0, cur)};
            t.netAmount = t.grossAmount;
            t.transactionType = QStringLiteral("none");
            add(t);
            return;
        }
        case Kind::Authorization: {
            FakeTransaction t = base(time, randomAmount(cur), cur);
            t.type = QStringLiteral("Authorization");
            t.status = QStringLiteral("Pending");
            t.pendingReason = QStringLiteral("authorization");
            t.feeAmount = {cur, amountText(0, cur)};
            t.netAmount = t.grossAmount;
            t.transactionType = QStringLiteral("express-checkout");
            add(t);
            return;
        }
        case Kind::SubscriptionCreation:
        case Kind::SubscriptionCancellation: {
            FakeTransaction t = base(time, 0, cur);
            const bool creation = kind == Kind::SubscriptionCreation;
            t.type = creation ? QStringLiteral("Subscription Creation") : QStringLiteral("Subscription Cancellation");
            // Amounts without a value: the schema wants the elements, the row moves no money.
            t.grossAmount = {cur, QString()};
            t.feeAmount = {cur, QString()};
            t.netAmount = {cur, QString()};
            t.taxAmount = {};
            t.items.clear();
            t.transactionType = creation ? QStringLiteral("subscr-signup") : QStringLiteral("subscr-cancel");
            t.hasSubscription = true;
            t.subscription.subscriptionID = QStringLiteral("S-%1").arg(t.transactionID.left(12));
            t.subscription.subscriptionDate = time;
            t.subscription.recurring = QStringLiteral("1");
            t.subscription.terms = {{QStringLiteral("Monthly"), {cur, amountText(9.99, cur)}}};
            add(t);
            return;
        }
        }
    }

    void add(const FakeTransaction& t) { m_account.transactions.append(t); }

    // A completed payment the account received and that was neither refunded nor reversed.
    FakeTransaction* refundable()
    {
        // Collects positions first, so that one draw picks evenly among them. Sent rows drop out
        // by their negative gross, partly refunded ones by their status. Rows the account had
        // before this batch count too.
        QList<qsizetype> candidates;
        for (qsizetype i = 0; i < m_account.transactions.size(); ++i) {
            const FakeTransaction& t = m_account.transactions[i];
            if (t.type == u"Payment" && t.status == u"Completed" && t.receiverID == m_account.palID
                && t.grossAmount.value.toDouble() > 0)
                candidates.append(i);
        }
        if (candidates.isEmpty())
            return nullptr;
        return &m_account.transactions[candidates[m_random.bounded(int(candidates.size()))]];
    }

    // What the account holds: a start amount and every completed row's net amount, per currency.
    QList<FakeAmount> balances() const
    {
        QMap<QString, double> sums;
        // The main currency starts at 25000, another at 2500 when its first counted row turns up:
        // a first EUR row netting 96.80 in a USD account gives 2596.80. The sum covers the whole
        // list, so it replaces the earlier balances rather than adding to them.
        sums[m_primary] = 25000;
        for (const FakeTransaction& t : m_account.transactions) {
            if (!t.netAmount.isSet() || t.status == u"Pending" || t.status == u"Denied" || t.status == u"Canceled"
                || t.status == u"Removed")
                continue;
            if (!sums.contains(t.netAmount.currencyID))
                sums[t.netAmount.currencyID] = 2500;
            sums[t.netAmount.currencyID] += t.netAmount.value.toDouble();
        }
        // The main currency goes first, where GetBalance looks for the account's balance. take()
        // removes it from the map, so the loop cannot list it twice; the others follow in
        // alphabetical order.
        QList<FakeAmount> result = {{m_primary, amountText(sums.take(m_primary), m_primary)}};
        for (auto it = sums.cbegin(); it != sums.cend(); ++it)
            result.append({it.key(), amountText(it.value(), it.key())});
        return result;
    }

    QRandomGenerator m_random;
    FakePayPalAccount m_account;
    QString m_primary;
    QSet<QString> m_ids;
};

} // namespace

QString fakeHistoryAccountEmail(const FakePayPalAccount& account)
{
    return account.username.section(QStringLiteral("_api1."), 0, 0) + QStringLiteral("@example.com");
}

FakePayPalAccount fakeHistoryAccount(const FakeHistoryOptions& options, int index)
{
    // A generator apart from the one for the rows: the credentials depend only on seed and index,
    // and can be had without generating a history.
    QRandomGenerator random(options.seed * 31u + quint32(index));
    static const char kAlphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    QString palID;
    for (int i = 0; i < 13; ++i)
        palID += QLatin1Char(kAlphabet[random.bounded(32)]);
    FakePayPalAccount account;
    // Generator reads this number back to choose the main currency, and fakeHistoryAccountEmail()
    // cuts the name at "_api1.", so both depend on this form.
    account.username = QStringLiteral("seller%1_api1.example.com").arg(index + 1);
    // Shaped like PayPal's, so that the program's credential checks take them as a user types them.
    account.password = QStringLiteral("FAKEPW%1%2").arg(options.seed, 8, 10, QLatin1Char('0')).arg(index + 1, 2, 10, QLatin1Char('0'));
    account.signature = QStringLiteral("FAKE-SIGNATURE-%1-%2-").arg(options.seed).arg(index + 1).leftJustified(56, QLatin1Char('A'));
    account.palID = palID;
    return account;
}

QList<FakePayPalAccount> generateFakeHistory(const FakeHistoryOptions& options)
{
    qint64 newest = options.newestMicroseconds;
    if (newest == 0) {
        // Cutting to the hour lets repeated runs within one hour give the same times.
        const qint64 hour = 3600LL * kSecond;
        newest = QDateTime::currentMSecsSinceEpoch() * 1000 / hour * hour;
    }
    const qint64 oldest = newest - qint64(std::max(options.days, 1)) * 86400 * kSecond;
    QList<FakePayPalAccount> accounts;
    for (int i = 0; i < options.accounts; ++i)
        accounts.append(Generator(options.seed * 7919u + quint32(i) * 104729u + 17u, fakeHistoryAccount(options, i))
                            .run(options.transactionsPerAccount, oldest, newest));
    return accounts;
}

void appendFakeTransactions(FakePayPalAccount& account, quint32 seed, int count, qint64 oldest, qint64 newest)
{
    // The new rows go to the end of the list, whatever their times, and the balances are
    // recomputed over old and new rows.
    account = Generator(seed, account).run(count, oldest, newest);
}

int appendFakeTransactionsInOneSecond(FakePayPalAccount& account, quint32 seed, int count, qint64 second,
                                      const QString& searchClass)
{
    const qsizetype before = account.transactions.size();
    account = Generator(seed, account).run(count, second, second);
    // Generated over a spread of seconds, then moved into the one second, in the order made.
    for (qsizetype i = before; i < account.transactions.size(); ++i) {
        FakeTransaction& t = account.transactions[i];
        // Rows lie one microsecond apart, the third at second + 2, which keeps their order. The
        // remainder wraps after a million rows instead of running into the next second, provided
        // that `second` is itself a whole second.
        t.timestamp = second + (i - before) % kSecond;
        t.paymentDate = 0;
        if (!searchClass.isEmpty())
            t.searchClasses = QStringList{searchClass};
    }
    return int(account.transactions.size() - before);
}

} // namespace fakepaypal
