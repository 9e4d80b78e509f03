/*
 * Defines the transaction record: its stored layout and indexes, the look-up by PayPal ID, and the
 * values derived for lists, filters and images. Most derived methods gather attributes or linked
 * records and pass them to functions in qv::transaction, which hold the actual rules. Month,
 * quarter and year are the exception, being stored and refreshed through didChangeValue when the
 * payment date changes. Whether a transaction is internal is decided by one shared predicate, and
 * that answer steers the colours and the status images.
 */
#include "store/entities/QVPayPalTransaction.h"

#include "store/entities/Localized.h"
#include "store/entities/QVAdditionalTransactionInfo.h"
#include "store/entities/QVPayPalAccount.h"
#include "store/entities/QVPayPalCurrencyAmount.h"
#include "store/entities/QVPayPalGiftInfo.h"
#include "store/entities/QVPayPalPayer.h"
#include "store/entities/QVPayPalPaymentItemInfo.h"
#include "store/entities/QVPayPalReceiver.h"
#include "store/entities/QVStatusImages.h"
#include "store/predicate/PredicateEvaluator.h"

#include "platform/Log.h"

// The last argument is the key of the link and has to match the relationship name given in
// describe.
QV_DEFINE_TO_ONE(QVPayPalTransaction, QVPayPalAccount, account, setAccount, "account")
QV_DEFINE_TO_ONE(QVPayPalTransaction, QVAdditionalTransactionInfo, additionalInfo, setAdditionalInfo, "additionalInfo")
QV_DEFINE_TO_ONE(QVPayPalTransaction, QVPayPalPayer, payer, setPayer, "payer")
QV_DEFINE_TO_ONE(QVPayPalTransaction, QVPayPalReceiver, receiver, setReceiver, "receiver")
QV_DEFINE_TO_ONE(QVPayPalTransaction, QVPayPalPaymentItemInfo, paymentItemInfo, setPaymentItemInfo, "paymentItemInfo")
QV_DEFINE_TO_ONE(QVPayPalTransaction, QVPayPalGiftInfo, giftInfo, setGiftInfo, "giftInfo")
QV_DEFINE_TO_ONE(QVPayPalTransaction, QVPayPalSurvey, survey, setSurvey, "survey")
QV_DEFINE_TO_ONE(QVPayPalTransaction, QVPayPalUserSelectedOptions, userSelectedOption, setUserSelectedOption, "userSelectedOption")
QV_DEFINE_TO_ONE(QVPayPalTransaction, QVPayPalCurrencyAmount, grossAmount, setGrossAmount, "grossAmount")
QV_DEFINE_TO_ONE(QVPayPalTransaction, QVPayPalCurrencyAmount, feeAmount, setFeeAmount, "feeAmount")
QV_DEFINE_TO_ONE(QVPayPalTransaction, QVPayPalCurrencyAmount, netAmount, setNetAmount, "netAmount")
QV_DEFINE_TO_ONE(QVPayPalTransaction, QVPayPalCurrencyAmount, taxAmount, setTaxAmount, "taxAmount")
QV_DEFINE_TO_ONE(QVPayPalTransaction, QVPayPalCurrencyAmount, settleAmount, setSettleAmount, "settleAmount")
using store::DeleteRule;

void QVPayPalTransaction::describe(store::EntityBuilder& e)
{
    using store::AttributeType;
    // Month and quarter are stored although they follow from paymentDate; deriveDateParts keeps
    // them in step.
    for (const char* name : {"parentTransactionID", "eBayTransactionID", "receiptID", "transactionType", "paymentType",
                             "paymentStatus", "pendingReason", "reasonCode", "protectionEligibility",
                             "protectionEligibilityType", "shippingMethod", "subject", "month", "quarter",
                             "direction"})
        e.attribute(QString::fromLatin1(name), AttributeType::String);
    // The ID is indexed because transactionWithPaypalTransactionID filters on it. That method's
    // fetch before inserting is what keeps an ID to one record.
    e.attribute(QStringLiteral("transactionID"), AttributeType::String, {.indexed = true})
        .attribute(QStringLiteral("paymentDate"), AttributeType::Date, {.indexed = true})
        .attribute(QStringLiteral("year"), AttributeType::Int64)
        .attribute(QStringLiteral("exchangeRate"), AttributeType::Double)
        .attribute(QStringLiteral("insuranceAmount"), AttributeType::Double)
        .attribute(QStringLiteral("shipAmount"), AttributeType::Double)
        .attribute(QStringLiteral("shipDiscount"), AttributeType::Double)
        .attribute(QStringLiteral("shipHandleAmount"), AttributeType::Double)
        .attribute(QStringLiteral("xml"), AttributeType::String, {.lazy = true});
    // Deleting an account deletes its transactions; a transaction owns its sub-objects and amounts.
    e.toOne(QStringLiteral("account"), QStringLiteral("QVPayPalAccount"), QStringLiteral("transactions"))
        .toOne(QStringLiteral("additionalInfo"), QStringLiteral("QVAdditionalTransactionInfo"),
               QStringLiteral("transaction"), DeleteRule::Cascade)
        .toOne(QStringLiteral("payer"), QStringLiteral("QVPayPalPayer"), QStringLiteral("transaction"),
               DeleteRule::Cascade)
        .toOne(QStringLiteral("receiver"), QStringLiteral("QVPayPalReceiver"), QStringLiteral("transaction"),
               DeleteRule::Cascade)
        .toOne(QStringLiteral("paymentItemInfo"), QStringLiteral("QVPayPalPaymentItemInfo"),
               QStringLiteral("transaction"), DeleteRule::Cascade)
        .toOne(QStringLiteral("giftInfo"), QStringLiteral("QVPayPalGiftInfo"), QStringLiteral("transaction"),
               DeleteRule::Cascade)
        .toOne(QStringLiteral("survey"), QStringLiteral("QVPayPalSurvey"), QStringLiteral("transaction"),
               DeleteRule::Cascade)
        .toOne(QStringLiteral("userSelectedOption"), QStringLiteral("QVPayPalUserSelectedOptions"),
               QStringLiteral("transaction"), DeleteRule::Cascade);
    // All five links lead to the same entity and, unlike the links above, name no inverse. Cascade
    // still removes each amount along with its transaction.
    for (const char* name : {"grossAmount", "feeAmount", "netAmount", "taxAmount", "settleAmount"})
        e.toOne(QString::fromLatin1(name), QStringLiteral("QVPayPalCurrencyAmount"), QString(), DeleteRule::Cascade);
    // The list's fetches (all or one account's transactions, newest first, the hidden ones and a
    // direction left out) read these instead of the rows, already in the list's order.
    using C = store::IndexColumn;
    // The date column runs newest first, and id settles the order of transactions with the same
    // date. The columns after them are there to be read by the filters, such as the type, parent
    // and receiver that the internal rule looks at.
    const std::vector<C> listColumns = {{QStringLiteral("paymentDate"), true}, {QStringLiteral("id")},
                                        {QStringLiteral("transactionType")},   {QStringLiteral("parentTransactionID")},
                                        {QStringLiteral("direction")},         {QStringLiteral("additionalInfo")},
                                        {QStringLiteral("receiver")}};
    // The account has to come first: then one account's entries lie together and are already in
    // date order. Copying listColumns behind it keeps the two indexes alike when a column is
    // added.
    std::vector<C> accountColumns = {{QStringLiteral("account")}};
    accountColumns.insert(accountColumns.end(), listColumns.begin(), listColumns.end());
    e.index(QStringLiteral("listByDate"), listColumns).index(QStringLiteral("listByAccount"), accountColumns);
}

store::Result<std::shared_ptr<QVPayPalTransaction>> QVPayPalTransaction::transactionWithPaypalTransactionID(
    const QString& transactionID, store::ManagedObjectContext& context)
{
    // The ID is passed as an argument and not pasted into the format, so a quote in it can't
    // change the condition.
    auto predicate = store::Predicate::fromFormat(u"transactionID == %@", {store::Value(transactionID)});
    if (!predicate)
        return predicate.error();
    store::FetchRequest request(QString::fromLatin1(entityName), predicate.value());
    // One match answers the question, so the fetch need not collect more.
    request.limit = 1;
    auto found = context.fetch<QVPayPalTransaction>(request);
    if (!found)
        return found.error();
    if (!found.value().empty())
        return found.value().front();
    // Reached only after a fetch that succeeded and found nothing. There is no save call here, so
    // saving the new record is left to the caller.
    auto transaction = context.insertNewObject<QVPayPalTransaction>();
    if (!transaction)
        return store::StoreError{QStringLiteral("could not insert a transaction")};
    transaction->setTransactionID(transactionID);
    return transaction;
}

store::Result<std::vector<std::shared_ptr<QVPayPalTransaction>>> QVPayPalTransaction::transactionsWithPredicate(
    const std::optional<store::Predicate>& predicate, const std::vector<store::SortDescriptor>& sortDescriptors,
    store::ManagedObjectContext& context)
{
    return context.fetch<QVPayPalTransaction>(
        store::FetchRequest(QString::fromLatin1(entityName), predicate, sortDescriptors));
}

// Combines the rules with OR, so one match makes a transaction internal. A record of type 'Refund'
// with a parent ID matches the fourth rule, while a 'send-money' record with the same parent does
// not. The parent and receiver rules test for both NULL and empty text, since a missing value and
// an empty one are different to the predicate.
const store::Predicate& QVPayPalTransaction::onTheFlyIsInternalPredicate()
{
    // Built at the first call and kept for the rest of the run, so rows can be tested without
    // parsing the rules again.
    static const store::Predicate predicate = [] {
        const char16_t* parts[] = {
            u"transactionType='Authorization'",
            u"transactionType='Payment'",
            u"transactionType='Temporary Hold'",
            u"parentTransactionID!=NULL AND parentTransactionID!='' AND transactionType!='send-money'",
            u"(receiver.receiver=NULL || receiver.receiver='') AND transactionType='PayPal Services'",
        };
        std::vector<store::Predicate> subpredicates;
        for (const char16_t* text : parts) {
            auto parsed = store::Predicate::parse(QStringView(text));
            if (parsed)
                subpredicates.push_back(parsed.value());
            else
                platform::logError(QStringLiteral("internal-transaction rule does not parse: %1").arg(parsed.error().message));
        }
        return store::Predicate::orPredicate(std::move(subpredicates));
    }();
    return predicate;
}

long QVPayPalTransaction::component(qv::transaction::CalendarUnit unit, store::Timestamp date)
{
    return qv::transaction::component(unit, date.microseconds);
}

QString QVPayPalTransaction::componentString(qv::transaction::CalendarUnit unit, store::Timestamp date)
{
    return qv::transaction::componentString(unit, date.microseconds);
}

// Reacts to paymentDate alone. The check also keeps the setters in deriveDateParts from starting
// the derivation again should they arrive here.
void QVPayPalTransaction::didChangeValue(const store::AttributeDescription& attribute)
{
    if (attribute.name == u"paymentDate")
        deriveDateParts();
}

void QVPayPalTransaction::deriveDateParts()
{
    const auto date = paymentDate();
    // Without a date the three parts are cleared, or the transaction would still be grouped under
    // its former date.
    if (!date) {
        setMonth(QString());
        setQuarter(QString());
        setYear(std::nullopt);
        return;
    }
    // All parts come from a single conversion of the same instant, so they can't disagree about
    // the month or year.
    const qv::transaction::DateParts parts = qv::transaction::datePartsForDate(date->microseconds);
    setMonth(parts.month);
    setQuarter(parts.quarter);
    setYear(parts.year);
}

// Worked out from the payment date itself and not from the stored year attribute.
QString QVPayPalTransaction::yearString() const
{
    const auto date = paymentDate();
    return date ? componentString(qv::transaction::CalendarUnit::Year, *date) : QString();
}

QString QVPayPalTransaction::consolidatedTransactionType() const
{
    return qv::transaction::consolidatedTransactionType(transactionType(), paymentType());
}

// The result depends on the user's language, so comparisons belong on consolidatedTransactionType
// instead.
QString QVPayPalTransaction::transactionTypeDescription() const
{
    return qv::localized(consolidatedTransactionType());
}

QString QVPayPalTransaction::consolidatedStatus() const
{
    return qv::transaction::consolidatedStatus(paymentStatus(), pendingReason());
}

QString QVPayPalTransaction::statusDescription() const
{
    return qv::localized(consolidatedStatus());
}

// Starts from the untranslated status, so a smart folder's matching does not change with the
// language.
QString QVPayPalTransaction::statusForSmartFolder() const
{
    return qv::transaction::statusForSmartFolder(consolidatedStatus());
}

// Tests the live object, including the linked receiver, so a changed type, parent or receiver
// counts at the next call.
bool QVPayPalTransaction::isInternal() const
{
    return store::evaluatePredicate(onTheFlyIsInternalPredicate(), *this);
}

qv::transaction::CellColor QVPayPalTransaction::directionColor() const
{
    return qv::transaction::directionColor(isInternal(), direction());
}

// Unlike directionColor, this depends only on whether the transaction is internal.
qv::transaction::CellColor QVPayPalTransaction::otherCellsColor() const
{
    return qv::transaction::otherCellsColor(isInternal());
}

// Uses the raw payment status, not the consolidated one that the status text is made from.
QString QVPayPalTransaction::statusImageName() const
{
    return qv::transaction::statusImageName(paymentStatus(), transactionType(), direction());
}

QImage QVPayPalTransaction::statusImageForName(const QString& name, bool pending, bool message, bool paid) const
{
    // The contradiction is only logged; the image is still requested with both flags set.
    if (paid && pending)
        platform::logError(QStringLiteral("WARNING: transaction %1 should not be paid and pending at the same time!")
                               .arg(transactionID()));
    return QVStatusImages::shared().imageForName(name, pending, message, paid);
}

QImage QVPayPalTransaction::bareStatusImage() const
{
    // Internal transactions get a null image before a name is even looked up, and so does a status
    // without an image name. Callers have to expect a null image.
    if (isInternal())
        return {};
    const QString name = statusImageName();
    if (name.isEmpty())
        return {};
    return statusImageForName(name, false, false, false);
}

// Applies the same two exits as bareStatusImage, then adds the pending, message and paid marks. A
// paid transaction with a memo asks for its image with message and paid set.
QImage QVPayPalTransaction::statusImage() const
{
    if (isInternal())
        return {};
    const QString name = statusImageName();
    if (name.isEmpty())
        return {};
    const QString status = paymentStatus();
    const auto info = paymentItemInfo();
    // The item information may be missing, and that counts as having no message, just like an
    // empty memo.
    const bool message = info && !info->memo().isEmpty();
    return statusImageForName(name, qv::transaction::isPendingStatus(status), message,
                              qv::transaction::isPaidStatus(status));
}

QVTwoLinesData QVPayPalTransaction::twoLineDate() const
{
    const auto date = paymentDate();
    return qv::transaction::twoLineDate(date ? std::optional<std::int64_t>(date->microseconds) : std::nullopt);
}

QVTwoLinesData QVPayPalTransaction::twoLineAmount() const
{
    const auto gross = grossAmount();
    // A transaction without a gross amount still goes through the shared formatter, with no value
    // and no currency, so that case is laid out there too.
    if (!gross)
        return qv::transaction::twoLineAmount(std::nullopt, QString());
    return qv::transaction::twoLineAmount(gross->amount(), gross->currencyID());
}

// Collects name and amount of each item in the order of paymentItems. Without item information the
// list stays empty and is still passed on.
QVTwoLinesData QVPayPalTransaction::twoLineItems() const
{
    QList<qv::transaction::ItemSummary> items;
    if (const auto info = paymentItemInfo()) {
        for (const auto& item : info->paymentItems()) {
            const auto amount = item->amount();
            // An item without an amount record and one whose record holds no value both arrive as
            // no amount, which keeps them apart from an amount of zero.
            items.append({item->name(), amount ? amount->amount() : std::nullopt});
        }
    }
    return qv::transaction::twoLineItems(items);
}

// shipAmount is a bare number without a currency, so the net amount's currency is borrowed. A
// shipAmount of 4.5 with a net amount in EUR is formatted from 4.5 and "EUR"; without a net amount
// the currency is empty.
QString QVPayPalTransaction::localizedShipAmount() const
{
    const auto net = netAmount();
    return qv::transaction::localizedShipAmount(shipAmount(), net ? net->currencyID() : QString());
}
