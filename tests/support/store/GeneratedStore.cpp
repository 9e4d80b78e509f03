/*
 * Fills a managed object context with reproducible sample data and saves it once at the end. Most
 * fields of a transaction are worked out from its running number n by remainders with different
 * divisors, so the same options give the same records, apart from dates taken from the clock.
 * writeGeneratedStore opens a new store file and a context over it, then hands over to
 * fillGeneratedStore, which can also fill a context a test already has. Objects are inserted into
 * the context first, then given their values and linked.
 */
#include "tests/support/store/GeneratedStore.h"

#include "store/entities/QVAdditionalTransactionInfo.h"
#include "store/entities/QVEntities.h"
#include "store/entities/QVPayPalAccount.h"
#include "store/entities/QVPayPalCurrencyAmount.h"
#include "store/entities/QVPayPalPayer.h"
#include "store/entities/QVPayPalPaymentItemInfo.h"
#include "store/entities/QVPayPalReceiver.h"
#include "store/entities/QVPayPalTransaction.h"
#include "store/entities/QVSmartFolder.h"
#include "store/entities/QuorvelModel.h"
#include "store/persistence/ManagedObjectContext.h"
#include "store/persistence/PersistentStore.h"

#include <QtCore/QFile>

namespace qv::testing {

namespace {

template <class T>
std::shared_ptr<T> make(store::ManagedObjectContext& c)
{
    return c.insertNewObject<T>();
}

std::shared_ptr<QVPayPalCurrencyAmount> amount(store::ManagedObjectContext& c, double value, const QString& currency)
{
    auto a = make<QVPayPalCurrencyAmount>(c);
    a->setAmount(value);
    a->setCurrencyID(currency);
    return a;
}

} // namespace

// Writes n in base 36, padded with zeros to 17 characters: 35 ends in "0Z", 36 in "10". Distinct n
// give distinct IDs, and a test can work out an ID without reading the store.
QString generatedTransactionID(int n)
{
    return QStringLiteral("%1").arg(n, 17, 36, QLatin1Char('0')).toUpper();
}

QString fillGeneratedStore(store::ManagedObjectContext& c, const GeneratedStoreOptions& o)
{
    static const char* firstNames[] = {"José", "Anna", "Zoë", "Ömer", "Li", "Émile", "Grace", "Tomasz", "Ngozi", "Sven"};
    static const char* lastNames[] = {"Müller", "Smith", "Nakamura", "Øster", "García", "Dubois", "Kowalski", "Brown",
                                      "Okafor", "Lindqvist"};
    static const char* items[] = {"Walnut desk lamp", "Linen tote bag", "Ceramic mug", "Notebook A5", "Brass key ring",
                                  "Wool scarf", "Travel adapter", "Oak cutting board"};
    static const char* cities[] = {"Berlin", "Lyon", "Kraków", "Malmö", "Lagos", "Osaka", "Porto", "Leeds"};

    auto main = make<QVPayPalAccount>(c);
    main->setUniqueID(kGeneratedMainAccountID);
    main->setName(QStringLiteral("Main Shop"));
    main->setIndex(0);
    main->setPrimaryBalanceCurrencyID(QStringLiteral("EUR"));
    main->setLastUpdateOfPrimBalance(store::Timestamp::now());
    main->addBalancesObject(amount(c, 12840.55, QStringLiteral("EUR")));
    main->addBalancesObject(amount(c, 310.20, QStringLiteral("USD")));
    auto second = make<QVPayPalAccount>(c);
    second->setUniqueID(kGeneratedSecondAccountID);
    second->setName(QStringLiteral("Shop Europe"));
    second->setIndex(1);
    second->setPrimaryBalanceCurrencyID(QStringLiteral("USD"));
    // Three days back. The qint64 matters: 3 * 86400 * 1000000 is 259,200,000,000, too large for
    // an int.
    second->setLastUpdateOfPrimBalance(store::Timestamp{store::Timestamp::now().microseconds - qint64(3) * 86400 * 1000000});
    second->addBalancesObject(amount(c, 958.00, QStringLiteral("USD")));

    const qint64 newest = o.newestDate ? o.newestDate : store::Timestamp::now().microseconds;
    for (int n = 0; n < o.transactions; ++n) {
        auto t = make<QVPayPalTransaction>(c);
        t->setTransactionID(generatedTransactionID(n));
        t->setAccount(n % 2 ? second : main);
        // The last digit of n sets the direction: 0 to 6 incoming, 7 and 8 outgoing, 9 neutral. A
        // 7 is also the one case typed send-money; the rest are cart when n divides by 3, else
        // web-accept.
        const int kind = n % 10;
        const QString direction = kind < 7 ? QStringLiteral("incoming") : kind < 9 ? QStringLiteral("outgoing") : QStringLiteral("neutral");
        t->setDirection(direction);
        t->setTransactionType(kind == 7 ? QStringLiteral("send-money") : n % 3 ? QStringLiteral("web-accept") : QStringLiteral("cart"));
        t->setPaymentType(QStringLiteral("instant"));
        // Pending is tested first, so n = 187, a multiple of both 11 and 17, is Pending and not
        // Refunded. n = 0 is Pending too.
        t->setPaymentStatus(n % 11 == 0 ? QStringLiteral("Pending") : n % 17 == 0 ? QStringLiteral("Refunded") : QStringLiteral("Completed"));
        if (n % 11 == 0)
            t->setPendingReason(n % 2 ? QStringLiteral("echeck") : QStringLiteral("unilateral"));
        t->setSubject(QStringLiteral("Order %1").arg(10000 + n));
        // With the default 200 transactions the oldest lies 199 * 37 = 7363 minutes back, a little
        // over five days. The qint64 is needed from n = 1 on, as 37 minutes are 2,220,000,000
        // microseconds.
        t->setPaymentDate(store::Timestamp{newest - qint64(n) * 37 * 60 * 1000000});

        const QString first = QString::fromUtf8(firstNames[n % 10]);
        // The units digit picks the first name and the tens digit the last, so full names repeat
        // only after 100 transactions: n = 23 is Ömer Nakamura.
        const QString last = QString::fromUtf8(lastNames[(n / 10) % 10]);
        auto payer = make<QVPayPalPayer>(c);
        payer->setPayerEmail(QStringLiteral("%1.%2@example.com").arg(first.toLower(), QString::number(n)));
        payer->setPayerID(QStringLiteral("P%1").arg(n, 8, 10, QLatin1Char('0')));
        auto name = make<QVPayPalPayerName>(c);
        name->setFirstName(first);
        name->setLastName(last);
        payer->setPayerName(name);
        auto address = make<QVPayPalAddress>(c);
        address->setName(first + QLatin1Char(' ') + last);
        address->setStreet1(QStringLiteral("Market Street %1").arg(n % 200 + 1));
        address->setCityName(QString::fromUtf8(cities[n % 8]));
        address->setPostalCode(QString::number(10000 + n % 9000));
        payer->setAddress(address);
        t->setPayer(payer);

        auto receiver = make<QVPayPalReceiver>(c);
        receiver->setReceiver(n % 2 ? QStringLiteral("eu@shop.example.com") : QStringLiteral("sales@shop.example.com"));
        t->setReceiver(receiver);

        auto info = make<QVPayPalPaymentItemInfo>(c);
        info->setInvoiceID(QStringLiteral("INV-%1").arg(n));
        for (int i = 0; i < 2; ++i) {
            auto item = make<QVPayPalPaymentItem>(c);
            // The step of 3 keeps the two items of one transaction different: n = 7 takes entries
            // 7 and 2.
            item->setName(QString::fromUtf8(items[(n + i * 3) % 8]));
            item->setNumber(QString::number((n + i) % 50));
            item->setQuantity(QString::number(i + 1));
            info->addPaymentItemsObject(item);
        }
        t->setPaymentItemInfo(info);

        const QString currency = n % 5 == 4 ? QStringLiteral("USD") : QStringLiteral("EUR");
        // Runs from 4.50 to 303.75 in steps of 0.75; n = 1 gives 4.5 + 37 * 0.75 = 32.25. As 37
        // and 400 share no factor, the amounts repeat only after 400 transactions.
        const double gross = 4.5 + (n * 37 % 400) * 0.75;
        const double sign = direction == QLatin1String("outgoing") ? -1 : 1;
        t->setGrossAmount(amount(c, sign * gross, currency));
        t->setFeeAmount(amount(c, direction == QLatin1String("incoming") ? -(0.35 + gross * 0.019) : 0, currency));
        // Only incoming payments carry a fee, and net is gross plus that negative fee. For n = 1
        // the fee is -0.96275 and the net 31.28725, unrounded; an outgoing payment's net equals
        // its negative gross.
        t->setNetAmount(amount(c, sign * gross - (direction == QLatin1String("incoming") ? 0.35 + gross * 0.019 : 0), currency));

        // The test for a positive noteEvery comes first, as a remainder by 0 is undefined.
        if (o.noteEvery > 0 && n % o.noteEvery == 0) {
            auto extra = make<QVAdditionalTransactionInfo>(c);
            extra->setNote(QVAttributedText{QStringLiteral("note %1: packed and shipped").arg(n), {}});
            t->setAdditionalInfo(extra);
        }
    }

    if (o.awkwardRecords) {
        // No payer, no date, no amount.
        auto bare = make<QVPayPalTransaction>(c);
        // Generated IDs begin with zeros, so the BARE and ODD prefixes cannot clash with them.
        bare->setTransactionID(QStringLiteral("BARE0000000000000"));
        bare->setAccount(main);
        bare->setDirection(QStringLiteral("incoming"));
        // A payer with a 10,000-character name, right-to-left and combining text.
        const QStringList names = {QString(10000, QLatin1Char('W')), QStringLiteral("مريم الحسيني"), QStringLiteral("שרה כהן"),
                                   QStringLiteral("Zoe\u0308 Ma\u0301rquez")};
        for (int i = 0; i < names.size(); ++i) {
            auto t = make<QVPayPalTransaction>(c);
            t->setTransactionID(QStringLiteral("ODD%1").arg(i, 14, 10, QLatin1Char('0')));
            t->setAccount(main);
            t->setDirection(QStringLiteral("incoming"));
            t->setPaymentStatus(QStringLiteral("Completed"));
            t->setTransactionType(QStringLiteral("web-accept"));
            // One to four minutes before the newest date, which places these between generated
            // transactions 0 and 1.
            t->setPaymentDate(store::Timestamp{newest - qint64(i + 1) * 60 * 1000000});
            auto payer = make<QVPayPalPayer>(c);
            auto name = make<QVPayPalPayerName>(c);
            name->setFirstName(names[i]);
            payer->setPayerName(name);
            payer->setPayerEmail(QStringLiteral("odd%1@example.com").arg(i));
            t->setPayer(payer);
            t->setGrossAmount(amount(c, 12.5 + i, QStringLiteral("EUR")));
        }
    }

    if (o.smartFolders) {
        // Outgoing amounts are negative, so the first folder's condition can hold only for
        // incoming and neutral payments; n = 4, at 115.50, is the first to meet it.
        const std::pair<const char*, const char*> folders[] = {
            {"Big payments", "grossAmount.amount > 100"},
            {"Pending", "statusForSmartFolder == \"Pending\""},
            {"last 30 Days", "ageInDays <= 30"},
        };
        int i = 0;
        for (const auto& [title, text] : folders) {
            auto f = make<QVSmartFolder>(c);
            f->setName(QString::fromUtf8(title));
            f->setUniqueID(QStringLiteral("generated %1").arg(++i));
            f->setPredicate(store::Predicate::parse(QString::fromUtf8(text)).value());
        }
    }
    if (auto r = c.save(); !r)
        return r.error().message;
    return {};
}

QString writeGeneratedStore(const QString& path, const GeneratedStoreOptions& options)
{
    // An old file has to go first, or the new records would join those already in it.
    QFile::remove(path);
    auto opened = store::PersistentStore::open(path, qv::quorvelModel());
    if (!opened)
        return opened.error().message;
    store::ManagedObjectContext context(opened.value());
    return fillGeneratedStore(context, options);
}

} // namespace qv::testing
