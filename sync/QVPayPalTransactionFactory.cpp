/*
 * Turns PayPal answers into stored transaction records, updating the record that already has the
 * transaction ID. Detail records and search results take the same path: find or insert the record,
 * create its missing sub-objects, copy the answer's fields, fill what is still null and work out
 * the direction from the result. An index of weak references by ID saves store queries. Mass
 * payment records handed in beforehand wait in a list until a search result matches one and gets a
 * note from it. The index and the list have no lock; the methods that use them assert the main
 * thread.
 */
#include "sync/QVPayPalTransactionFactory.h"

#include "kit/NumberExtensions.h"
#include "platform/Log.h"
#include "platform/MainThread.h"
#include "store/delegate/QVAppDelegateServices.h"
#include "store/entities/CurrencyValues.h"
#include "store/entities/QVAdditionalTransactionInfo.h"
#include "store/entities/QVPayPalAccount.h"
#include "store/entities/QVPayPalCurrencyAmount.h"
#include "store/entities/QVPayPalGiftInfo.h"
#include "store/entities/QVPayPalPayer.h"
#include "store/entities/QVPayPalPaymentItemInfo.h"
#include "store/entities/QVPayPalReceiver.h"
#include "store/entities/QVPayPalTransaction.h"
#include "store/entities/QVTransactionDirection.h"
#include "store/userdata/QVUserDataBackup.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QSet>

#include <charconv>
#include <cmath>

namespace {

using store::Timestamp;

// Gives the code below a static tr() under the factory's translation context without making the
// factory a QObject.
struct Texts {
    Q_DECLARE_TR_FUNCTIONS(QVPayPalTransactionFactory)
};

// A number at the start of the text, as the platform reads one: leading blanks, then what parses;
// 0 when nothing does.
double leadingDouble(const QString& text)
{
    // Parsing stops at the first character that does not fit, so "12.50 USD" gives 12.5. The
    // decimal separator is a point whatever the locale, because std::from_chars ignores it.
    const QByteArray bytes = text.trimmed().toLatin1();
    const char* begin = bytes.constData();
    const char* end = begin + bytes.size();
    // std::from_chars accepts a minus sign but no plus sign, so "+3.5" would otherwise read as 0.
    if (begin != end && *begin == '+')
        ++begin;
    double value = 0;
    const auto result = std::from_chars(begin, end, value);
    // Covers three cases with 0: nothing parsed, a value out of range, and the texts "inf" and
    // "nan", which parse but are not finite.
    return result.ec == std::errc() && std::isfinite(value) ? value : 0.0;
}

// The extra microseconds let applySearchResult separate rows that carry the same time. A missing
// date stays missing, whatever the extra.
std::optional<Timestamp> timestampOf(const std::optional<BWDate>& date, qint64 extraMicroseconds = 0)
{
    if (!date)
        return std::nullopt;
    return Timestamp{date->microseconds + extraMicroseconds};
}

// The date rule of both entry points: a differing date is stored, an equal one only when the
// derived month text is stale. A missing date never clears a stored one.
void applyPaymentDate(QVPayPalTransaction& transaction, const std::optional<Timestamp>& date)
{
    if (!date)
        return;
    const QString month = transaction.month();
    // A record without a stored date takes this branch too, since an empty optional differs from a
    // set one.
    if (transaction.paymentDate() != date)
        transaction.setPaymentDate(date);
    else if (month.startsWith(QLatin1Char(' ')) || month.startsWith(QLatin1Char('m')))
        transaction.deriveDateParts(); // storing an equal date changes nothing, so derive them here
}

// An amount the answer leaves out keeps the stored one: a search result without a fee must neither
// hide the fee its details gave nor leave the amount record behind unlinked.
std::shared_ptr<QVPayPalCurrencyAmount> amountOrKept(const std::shared_ptr<PayPalBasicAmountType>& answered,
                                                     const std::shared_ptr<QVPayPalCurrencyAmount>& stored,
                                                     store::ManagedObjectContext& context)
{
    if (!answered)
        return stored;
    // The stored amount object, which may be null, is handed along with the new value.
    return QVPayPalCurrencyAmount::currencyAmountFromBasicAmount(answered, stored, context);
}

// Returns the sub-object that the getter finds, or inserts one and links it through the setter.
// Calling it again therefore creates no second object. The result is null only when the insertion
// failed, and the owner is then left without a link, so callers test it before they go deeper.
template <class T, class Owner, class Getter, class Setter>
std::shared_ptr<T> ensure(Owner& owner, Getter get, Setter set, store::ManagedObjectContext& context)
{
    std::shared_ptr<T> object = (owner.*get)();
    if (!object) {
        object = context.insertNewObject<T>();
        if (object)
            (owner.*set)(object);
    }
    return object;
}

// Leaves a value that is already there alone and accepts a null object, so callers need not test
// sub-objects that could not be created.
void setIfNull(store::ManagedObject* object, QStringView attribute)
{
    if (object && object->value(attribute).isNull())
        object->setValue(attribute, store::Value(QStringLiteral("")));
}

// Makes the amount negative instead of flipping its sign: 5 and -5 both become -5. That matters
// because amountOrKept may return a stored amount that an earlier run has already negated.
void negate(const std::shared_ptr<QVPayPalCurrencyAmount>& amount)
{
    if (amount && amount->amount())
        amount->setAmount(-std::fabs(*amount->amount()));
}

} // namespace

QVPayPalTransactionFactory& QVPayPalTransactionFactory::sharedInstance()
{
    QV_ASSERT_MAIN_THREAD();
    static QVPayPalTransactionFactory instance;
    return instance;
}

QVPayPalTransactionFactory::QVPayPalTransactionFactory() = default;

// Adds a sent mass payment to the waiting list. It stays there until matchMassPayment assigns it
// to a transaction; a null record is ignored.
void QVPayPalTransactionFactory::addMassPayInfo(std::shared_ptr<QVMassPayInfo> info)
{
    QV_ASSERT_MAIN_THREAD();
    if (info)
        m_massPayInfos.push_back(std::move(info));
}

store::ManagedObjectContext* QVPayPalTransactionFactory::managedObjectContext() const
{
    QV_ASSERT_MAIN_THREAD();
    // Null when no provider is set.
    return m_contextProvider ? m_contextProvider() : nullptr;
}

QVUserDataBackup& QVPayPalTransactionFactory::userDataBackup() const
{
    QV_ASSERT_MAIN_THREAD();
    // A backup object set on the factory takes precedence over the shared one.
    return m_userDataBackup ? *m_userDataBackup : QVUserDataBackup::sharedQVUserDataBackup();
}

// --- look-up ---

std::shared_ptr<QVPayPalTransaction> QVPayPalTransactionFactory::knownTransaction(
    const QString& transactionID, const store::ManagedObjectContext& context)
{
    QV_ASSERT_MAIN_THREAD();
    const auto it = m_known.constFind(transactionID);
    if (it == m_known.constEnd())
        return nullptr;
    // The index does not keep records alive. The lock yields null once the last owner has let go,
    // and otherwise holds the record during the checks below.
    std::shared_ptr<QVPayPalTransaction> transaction = it->lock();
    // Deleted, saved away, moved to another context or given another ID: ask the store again.
    if (!transaction || transaction->context() != &context || transaction->isDeleted()
        || transaction->transactionID() != transactionID) {
        // Removing the stale entry lets the next remember() for this ID start afresh.
        m_known.remove(transactionID);
        return nullptr;
    }
    return transaction;
}

void QVPayPalTransactionFactory::remember(const std::shared_ptr<QVPayPalTransaction>& transaction)
{
    QV_ASSERT_MAIN_THREAD();
    if (!transaction)
        return;
    // Entries of records nobody holds any more are dropped now and then.
    static constexpr qsizetype kSweepAbove = 4096;
    // The sweep runs when the size is a multiple of 4096 above 4096, so first at 8192 entries. In
    // between, an insertion costs no walk through the whole index.
    if (m_known.size() > kSweepAbove && m_known.size() % kSweepAbove == 0) {
        for (auto it = m_known.begin(); it != m_known.end();)
            it = it->expired() ? m_known.erase(it) : std::next(it);
    }
    // An entry with the same ID is replaced. The record must have its transaction ID by now, since
    // that is the key.
    m_known.insert(transaction->transactionID(), transaction);
}

std::shared_ptr<QVPayPalTransaction> QVPayPalTransactionFactory::transactionWithPaypalTransactionID(
    const QString& transactionID, store::ManagedObjectContext& context)
{
    QV_ASSERT_MAIN_THREAD();
    // A hit in the index avoids the store query.
    if (auto known = knownTransaction(transactionID, context))
        return known;
    auto found = QVPayPalTransaction::transactionWithPaypalTransactionID(transactionID, context);
    if (!found) {
        // Inserting anyway could make a second record for this ID.
        platform::logError(QStringLiteral("could not look up transaction %1: %2").arg(transactionID, found.error().message));
        return nullptr;
    }
    remember(found.value());
    return found.value();
}

// --- sub-objects and empty texts ---

void QVPayPalTransactionFactory::addAllSubObjectsToTransaction(const std::shared_ptr<QVPayPalTransaction>& transaction,
                                                               store::ManagedObjectContext& context)
{
    QV_ASSERT_MAIN_THREAD();
    if (!transaction)
        return;
    // Parents come before children: the address and name hang on the payer, the auction and
    // subscription on the item info, the terms on the subscription. If a parent could not be
    // inserted, its children are skipped. Existing objects and their values stay as they are, so
    // this can run on new and old records alike.
    QVPayPalTransaction& t = *transaction;
    if (auto payer = ensure<QVPayPalPayer>(t, &QVPayPalTransaction::payer, &QVPayPalTransaction::setPayer, context)) {
        ensure<QVPayPalAddress>(*payer, &QVPayPalPayer::address, &QVPayPalPayer::setAddress, context);
        ensure<QVPayPalPayerName>(*payer, &QVPayPalPayer::payerName, &QVPayPalPayer::setPayerName, context);
    }
    ensure<QVPayPalReceiver>(t, &QVPayPalTransaction::receiver, &QVPayPalTransaction::setReceiver, context);
    auto additional = ensure<QVAdditionalTransactionInfo>(t, &QVPayPalTransaction::additionalInfo,
                                                          &QVPayPalTransaction::setAdditionalInfo, context);
    if (auto info = ensure<QVPayPalPaymentItemInfo>(t, &QVPayPalTransaction::paymentItemInfo,
                                                    &QVPayPalTransaction::setPaymentItemInfo, context)) {
        ensure<QVPayPalAuctionInfo>(*info, &QVPayPalPaymentItemInfo::auctionInfo,
                                    &QVPayPalPaymentItemInfo::setAuctionInfo, context);
        if (auto subscription = ensure<QVPayPalSubscriptionInfo>(*info, &QVPayPalPaymentItemInfo::subscriptionInfo,
                                                                 &QVPayPalPaymentItemInfo::setSubscriptionInfo, context))
            ensure<QVPayPalSubscriptionTerms>(*subscription, &QVPayPalSubscriptionInfo::terms,
                                              &QVPayPalSubscriptionInfo::setTerms, context);
    }
    ensure<QVPayPalGiftInfo>(t, &QVPayPalTransaction::giftInfo, &QVPayPalTransaction::setGiftInfo, context);
    ensure<QVPayPalSurvey>(t, &QVPayPalTransaction::survey, &QVPayPalTransaction::setSurvey, context);
    ensure<QVPayPalUserSelectedOptions>(t, &QVPayPalTransaction::userSelectedOption,
                                        &QVPayPalTransaction::setUserSelectedOption, context);
    // Applies to a note that is null, so a note already stored survives. applySearchResult treats
    // a missing note and an empty one alike.
    if (additional && additional->value(u"note").isNull())
        additional->setNote(QVAttributedText{});
}

void QVPayPalTransactionFactory::setEmptyStringsToTransaction(const std::shared_ptr<QVPayPalTransaction>& transaction,
                                                              store::ManagedObjectContext& context)
{
    QV_ASSERT_MAIN_THREAD();
    if (!transaction)
        return;
    // Creates the sub-objects itself, so a caller need not have done it. In the two update methods
    // they exist already and this changes nothing.
    addAllSubObjectsToTransaction(transaction, context);
    QVPayPalTransaction* t = transaction.get();
    // Each of these may be null when an insertion failed; setIfNull then does nothing.
    const auto payer = t->payer();
    const auto name = payer ? payer->payerName() : nullptr;
    const auto address = payer ? payer->address() : nullptr;
    const auto receiver = t->receiver();
    const auto info = t->paymentItemInfo();
    setIfNull(payer.get(), u"payerEmail");
    setIfNull(t, u"paymentStatus");
    setIfNull(t, u"paymentType");
    setIfNull(info.get(), u"memo");
    // Runs after the answer's fields were copied, because a field absent from the answer may have
    // been stored as a null text. Filling earlier would let the copying undo it.
    for (const char16_t* key : {u"transactionID", u"pendingReason", u"shippingMethod", u"transactionType",
                                u"parentTransactionID", u"receiptID"})
        setIfNull(t, key);
    for (const char16_t* key : {u"salutation", u"firstName", u"middleName", u"lastName", u"suffix", u"displayName"})
        setIfNull(name.get(), key);
    setIfNull(payer.get(), u"payerID");
    setIfNull(payer.get(), u"payerBusiness");
    for (const char16_t* key : {u"street1", u"street2", u"cityName", u"postalCode", u"stateOrProvince",
                                u"countryNameFromPayPal", u"countryCode", u"addressStatus", u"addressOwner", u"phone"})
        setIfNull(address.get(), key);
    for (const char16_t* key : {u"business", u"receiver", u"receiverID"})
        setIfNull(receiver.get(), key);
    // Sets the default without touching a choice that is already stored.
    if (const auto additional = t->additionalInfo(); additional && additional->value(u"isSuppressed").isNull())
        additional->setIsSuppressed(false);
}

// --- texts ---

const QList<QPair<QString, QString>>& QVPayPalTransactionFactory::generatedCorrectionTable()
{
    // Built on first use and then kept. It repairs UTF-8 text that was read as Latin-1, where one
    // letter shows up as two characters. The 63 entries cover the letters U+00C0 to U+00FE.
    static const QList<QPair<QString, QString>> table = [] {
        QList<QPair<QString, QString>> entries;
        // In UTF-8 these letters are the byte C3 followed by the code less 0x40. For "ü", U+00FC,
        // the second byte is BC, and BC + 40 gives FC again, so "MÃ¼ller" becomes "Müller".
        for (char16_t c = 0x80; c <= 0xBE; ++c)
            entries.append({QString(QChar(0x00C3)) + QChar(c), QString(QChar(char16_t(c + 0x40)))});
        return entries;
    }();
    return table;
}

// Replaces all occurrences of one wrong sequence and logs the text before and after, but only if
// something changed.
QString QVPayPalTransactionFactory::correctedStringWithString(const QString& text, const QString& falseString,
                                                              const QString& correctString)
{
    QString result = text;
    result.replace(falseString, correctString);
    if (result != text)
        platform::logInfo(QStringLiteral("(%1) orig:%2  --  replaced:%3").arg(correctString, text, result));
    return result;
}

QString QVPayPalTransactionFactory::correctedStringWithString(const QString& text)
{
    if (text.isEmpty())
        return QStringLiteral("");
    // Every key starts with U+00C3: most texts need no pass at all.
    if (!text.contains(QChar(0x00C3)))
        return text;
    QString result = text;
    // The passes run in table order, and each works on the result of the one before. The pair C3
    // 83 becomes U+00C3 itself, so together with a following character from U+0084 to U+00BE it
    // forms a new pair that a later pass replaces.
    for (const auto& entry : generatedCorrectionTable())
        result = correctedStringWithString(result, entry.first, entry.second);
    return result;
}

QString QVPayPalTransactionFactory::directionForPayPalTransaction(const QVPayPalTransaction& transaction,
                                                                  store::ManagedObjectContext& context)
{
    return qv::direction::directionForTransaction(transaction, context);
}

// --- detail records ---

std::shared_ptr<QVPayPalTransaction> QVPayPalTransactionFactory::addOrUpdateTransactionWithTransactionType(
    const PayPalPaymentTransactionType& record, const QString& xml, const std::shared_ptr<QVPayPalAccount>& account,
    store::ManagedObjectContext& context)
{
    // Stores a full detail record. Fields other than the payment date and the amounts are
    // overwritten even when the answer lacks them, so the record mirrors the latest answer.
    // Returns null, with the store unchanged, when the answer has no transaction ID; a failed
    // look-up gives null as well.
    QV_ASSERT_MAIN_THREAD();
    const auto paymentInfo = record.paymentInfo();
    const QString transactionID = paymentInfo ? paymentInfo->transactionID() : QString();
    if (transactionID.isEmpty()) {
        platform::logError(QStringLiteral("skipping transaction details without a TransactionID"));
        return nullptr;
    }
    const std::shared_ptr<QVPayPalTransaction> transaction = transactionWithPaypalTransactionID(transactionID, context);
    if (!transaction)
        return nullptr;
    QVPayPalTransaction& t = *transaction;
    // Must come before the copying, which writes into the payer, receiver, item and other
    // sub-objects and skips those that are missing.
    addAllSubObjectsToTransaction(transaction, context);
    // Set before the amounts, because the account's name decides their sign further down. Without
    // an account argument the stored one is used there.
    if (account)
        t.setAccount(account);

    const PayPalPaymentInfoType& p = *paymentInfo;
    applyPaymentDate(t, timestampOf(p.paymentDate()));
    t.setTransactionType(p.transactionType());
    t.setPaymentType(p.paymentType());
    t.setPaymentStatus(p.paymentStatus());
    t.setPendingReason(p.pendingReason());
    t.setShippingMethod(p.shippingMethod());
    t.setParentTransactionID(p.parentTransactionID());
    t.setEBayTransactionID(p.ebayTransactionID());
    t.setSubject(p.subject());
    t.setXml(xml);
    t.setReceiptID(p.receiptID());
    // These five are stored as plain numbers, so a missing or unreadable text becomes 0. They do
    // not keep an earlier value as the amounts with a currency do.
    t.setExchangeRate(leadingDouble(p.exchangeRate()));
    t.setInsuranceAmount(leadingDouble(p.insuranceAmount()));
    t.setShipAmount(leadingDouble(p.shipAmount()));
    t.setShipDiscount(leadingDouble(p.shipDiscount()));
    t.setShipHandleAmount(leadingDouble(p.shipHandleAmount()));
    t.setProtectionEligibility(p.protectionEligibility());

    const auto receiverInfo = record.receiverInfo();
    // An answer without receiver details clears the stored ones; setEmptyStringsToTransaction
    // later fills the texts it lists.
    if (const auto receiver = t.receiver()) {
        receiver->setBusiness(receiverInfo ? receiverInfo->business() : QString());
        receiver->setReceiver(receiverInfo ? receiverInfo->receiver() : QString());
        receiver->setReceiverID(receiverInfo ? receiverInfo->receiverID() : QString());
    }

    const auto payerInfo = record.payerInfo();
    const auto payer = t.payer();
    if (payer) {
        payer->setPayerEmail(payerInfo ? payerInfo->payer() : QString());
        payer->setPayerBusiness(payerInfo ? payerInfo->payerBusiness() : QString());
        payer->setPayerID(payerInfo ? payerInfo->payerID() : QString());
        payer->setPayerStatus(payerInfo ? payerInfo->payerStatus() : QString());
        payer->setContactPhone(payerInfo ? payerInfo->contactPhone() : QString());
        payer->setPayerCountry(payerInfo ? payerInfo->payerCountry() : QString());
        const auto personName = payerInfo ? payerInfo->payerName() : nullptr;
        if (const auto name = payer->payerName()) {
            name->setFirstName(personName ? personName->firstName() : QString());
            name->setMiddleName(personName ? personName->middleName() : QString());
            name->setLastName(personName ? personName->lastName() : QString());
            name->setSalutation(personName ? personName->salutation() : QString());
            name->setSuffix(personName ? personName->suffix() : QString());
        }
        const auto from = payerInfo ? payerInfo->address() : nullptr;
        if (const auto address = payer->address()) {
            // The six free-text fields from here to the country name go through the repair of
            // wrongly decoded letters. The codes, phone and international fields are taken over as
            // they came.
            address->setName(correctedStringWithString(from ? from->name() : QString()));
            address->setStreet1(correctedStringWithString(from ? from->street1() : QString()));
            address->setStreet2(correctedStringWithString(from ? from->street2() : QString()));
            address->setCityName(correctedStringWithString(from ? from->cityName() : QString()));
            address->setStateOrProvince(correctedStringWithString(from ? from->stateOrProvince() : QString()));
            address->setCountryNameFromPayPal(correctedStringWithString(from ? from->countryName() : QString()));
            address->setCountryCode(from ? from->country() : QString());
            address->setPostalCode(from ? from->postalCode() : QString());
            address->setAddressStatus(from ? from->addressStatus() : QString());
            address->setPhone(from ? from->phone() : QString());
            address->setExternalAddressID(from ? from->externalAddressID() : QString());
            address->setInternationalName(from ? from->internationalName() : QString());
            address->setInternationalStateAndCity(from ? from->internationalStateAndCity() : QString());
            address->setInternationalStreet(from ? from->internationalStreet() : QString());
        }
    }

    t.setGrossAmount(amountOrKept(p.grossAmount(), t.grossAmount(), context));
    t.setFeeAmount(amountOrKept(p.feeAmount(), t.feeAmount(), context));
    t.setTaxAmount(amountOrKept(p.taxAmount(), t.taxAmount(), context));
    // The account itself paid: its amounts leave it.
    const QString accountName = t.account() ? t.account()->name() : QString();
    // The comparison ignores case, since the account name and the payer's e-mail address may be
    // spelled differently. An empty account name must not match an empty payer address.
    if (payer && !accountName.isEmpty() && payer->payerEmail().compare(accountName, Qt::CaseInsensitive) == 0) {
        // A payment of 20.00 from this account is stored as -20.00. An amount kept from an earlier
        // run is already negative and stays so.
        negate(t.grossAmount());
        negate(t.feeAmount());
        negate(t.taxAmount());
    }

    const auto itemInfo = record.paymentItemInfo();
    if (const auto info = t.paymentItemInfo()) {
        info->setMemo(itemInfo ? itemInfo->memo() : QString());
        info->setInvoiceID(itemInfo ? itemInfo->invoiceID() : QString());
        info->setCustom(itemInfo ? itemInfo->custom() : QString());
        info->setSalesTax(itemInfo ? itemInfo->salesTax() : QString());

        // Items are replaced, never merged.
        const auto oldItems = info->paymentItems();
        // The old items are unlinked from the record first and then deleted. The loop walks its
        // own copy of the list, which the unlinking does not shorten.
        if (!oldItems.empty()) {
            info->removePaymentItems(oldItems);
            for (const auto& item : oldItems)
                (void)context.deleteObject(item);
        }
        std::vector<std::shared_ptr<QVPayPalPaymentItem>> newItems;
        // Without item info the loop runs over an empty list of the same type; decltype names that
        // type without calling anything on the null pointer.
        for (const auto& from : itemInfo ? itemInfo->paymentItems() : decltype(itemInfo->paymentItems())()) {
            // An entry with no name, quantity or number is dropped, even if it has an amount.
            if (!from || (from->name().isEmpty() && from->quantity().isEmpty() && from->number().isEmpty()))
                continue;
            auto item = context.insertNewObject<QVPayPalPaymentItem>();
            if (!item)
                continue;
            item->setName(from->name());
            item->setNumber(from->number());
            item->setQuantity(from->quantity());
            item->setSalesTax(from->salesTax());
            item->setShippingAmount(from->shippingAmount());
            item->setHandlingAmount(from->handlingAmount());
            // The item is new, so there is no stored amount to hand along.
            if (from->amount())
                item->setAmount(QVPayPalCurrencyAmount::currencyAmountFromBasicAmount(from->amount(), nullptr, context));
            // Options are joined into one text, each closed by a semicolon: Size L and Colour Red
            // give "Size = L;Colour = Red;".
            QString options;
            for (const auto& option : from->optionss()) {
                if (option)
                    options += QStringLiteral("%1 = %2;").arg(option->name(), option->value());
            }
            if (!options.isEmpty())
                item->setOptions(options);
            newItems.push_back(std::move(item));
        }
        if (!newItems.empty())
            info->addPaymentItems(newItems);

        const auto auctionFrom = itemInfo ? itemInfo->auction() : nullptr;
        if (const auto auction = info->auctionInfo()) {
            auction->setBuyerID(auctionFrom ? auctionFrom->buyerID() : QString());
            // Unlike the payment date, a closing date missing from the answer clears the stored
            // one.
            auction->setClosingDate(auctionFrom ? timestampOf(auctionFrom->closingDate()) : std::nullopt);
            auction->setMultiItem(auctionFrom ? auctionFrom->multiItem() : QString());
        }
    }

    if (const auto gift = t.giftInfo()) {
        gift->setGiftMessage(record.giftMessage());
        gift->setGiftReceipt(record.giftReceipt());
        gift->setGiftWrapName(record.giftWrapName());
        // Follows the same rule as the fee: an answer without a wrap amount keeps the one stored
        // before.
        gift->setGiftWrapAmount(
            amountOrKept(record.giftWrapAmount(), gift->giftWrapAmount(), context));
    }
    if (const auto survey = t.survey()) {
        survey->setQuestion(record.surveyQuestion());
        survey->setChoiceSelected(record.surveyChoiceSelecteds());
    }
    const auto optionsFrom = record.userSelectedOptions();
    if (const auto options = t.userSelectedOption()) {
        options->setShippingOptionName(optionsFrom ? optionsFrom->shippingOptionName() : QString());
        options->setInsuranceOptionSelected(
            bw::number::numberWithBoolByInterpretingString(optionsFrom ? optionsFrom->insuranceOptionSelected() : QString()));
        options->setShippingOptionIsDefault(
            bw::number::numberWithBoolByInterpretingString(optionsFrom ? optionsFrom->shippingOptionIsDefault() : QString()));
        options->setShippingCalculationMode(optionsFrom ? optionsFrom->shippingCalculationMode() : QString());
        // The null passed when the answer has no options means "keep", so the stored shipping
        // amount survives while the other option fields are reset.
        options->setShippingOptionAmount(amountOrKept(optionsFrom ? optionsFrom->shippingOptionAmount() : nullptr,
                                                      options->shippingOptionAmount(), context));
    }

    // Comes after all copying, as the setters above may have stored null texts.
    setEmptyStringsToTransaction(transaction, context);
    if (const auto additional = t.additionalInfo()) {
        // Back to null, which removes the mark that applySearchResult puts on an authorization.
        additional->setValue(u"isInternal", store::Value());
        if (additional->value(u"isSuppressed").isNull())
            additional->setIsSuppressed(false);
    }
    // Worked out from the record as it now stands, so the account, payer and amounts must be
    // stored before this line.
    t.setDirection(directionForPayPalTransaction(t, context));
    restoreNote(transaction);
    return transaction;
}

// Brings back a note from the user data backup after a detail record was stored. It does nothing
// when the backup has no entry or no note for this transaction, or when the stored note is at
// least as recent.
void QVPayPalTransactionFactory::restoreNote(const std::shared_ptr<QVPayPalTransaction>& transaction)
{
    QV_ASSERT_MAIN_THREAD();
    const auto additional = transaction->additionalInfo();
    if (!additional)
        return;
    const std::optional<QVUserDataBackup::Record> record =
        userDataBackup().transactionDictForTransactionID(transaction->transactionID());
    if (!record || !record->note)
        return;
    const std::optional<Timestamp> stored = additional->noteChangeDate();
    // A stored note without a change date gives way to the backup, even to an undated one. If the
    // stored note has a date, the backup needs a later one: with 5000000 stored, 5000001 replaces
    // the note, while 5000000 or no date leaves it.
    const bool backupIsNewer = !stored || (record->noteChangeDate && *record->noteChangeDate > stored->microseconds);
    if (!backupIsNewer)
        return;
    additional->setNote(*record->note);
    // The date moves with the note. On the next run a dated backup compares as equal and the note
    // is not written again.
    additional->setNoteChangeDate(record->noteChangeDate ? std::optional<Timestamp>(Timestamp{*record->noteChangeDate})
                                                         : std::nullopt);
}

// --- search results ---

std::shared_ptr<QVPayPalTransaction> QVPayPalTransactionFactory::addOrUpdateTransactionWithTransactionSearchResultType(
    const PayPalPaymentTransactionSearchResultType& result, const QString& xml,
    const std::shared_ptr<QVPayPalAccount>& account, store::ManagedObjectContext& context)
{
    // Handles a single result and looks its ID up by itself. For a whole page the method below
    // needs far fewer queries.
    QV_ASSERT_MAIN_THREAD();
    if (result.transactionID().isEmpty()) {
        platform::logError(QStringLiteral("skipping a search result without a TransactionID"));
        return nullptr;
    }
    const auto transaction = transactionWithPaypalTransactionID(result.transactionID(), context);
    if (!transaction)
        return nullptr;
    return applySearchResult(transaction, result, xml, account, context);
}

std::vector<std::shared_ptr<QVPayPalTransaction>>
QVPayPalTransactionFactory::addOrUpdateTransactionsWithTransactionSearchResults(
    const QList<std::shared_ptr<PayPalPaymentTransactionSearchResultType>>& results,
    const std::shared_ptr<QVPayPalAccount>& account, store::ManagedObjectContext& context)
{
    // Works in two passes: the first collects the IDs to ask the store for, the second applies the
    // results in their order. The returned list follows that order without the skipped results,
    // and a transaction that occurs twice on the page is in it twice.
    QV_ASSERT_MAIN_THREAD();
    // One query for the IDs not applied before; then every result is found or known to be new.
    store::ValueList unknown;
    QSet<QString> asked;
    for (const auto& result : results) {
        const QString id = result ? result->transactionID() : QString();
        // An ID goes into the query once, however often the page repeats it, and not at all if the
        // index already holds a live record.
        if (!id.isEmpty() && !asked.contains(id) && !knownTransaction(id, context)) {
            asked.insert(id);
            unknown.append(store::Value(id));
        }
    }
    // Tells whether an ID missing from the index is known to be absent from the store. That holds
    // when there was nothing to ask or when the query succeeded, and only then may the second pass
    // insert a record directly.
    bool lookedUp = unknown.isEmpty();
    // Held until the page is applied: the index keeps only weak references.
    std::vector<std::shared_ptr<QVPayPalTransaction>> held;
    if (!unknown.isEmpty()) {
        auto predicate = store::Predicate::fromFormat(u"transactionID IN %@", {store::Value(unknown)});
        // A predicate that could not be built becomes a failed result, so both kinds of error end
        // in the same branch below.
        auto found = predicate ? context.fetch<QVPayPalTransaction>(
                                     store::FetchRequest(QString::fromLatin1(QVPayPalTransaction::entityName), predicate.value()))
                               : store::Result<std::vector<std::shared_ptr<QVPayPalTransaction>>>(predicate.error());
        if (found) {
            lookedUp = true;
            held = found.value();
            for (const auto& transaction : held) {
                // The first of two records with one ID wins, as a single look-up would.
                if (!knownTransaction(transaction->transactionID(), context))
                    remember(transaction);
            }
        } else {
            // The page is not given up: the second pass then looks up each ID that is not in the
            // index.
            platform::logError(QStringLiteral("could not look up searched transactions: %1").arg(found.error().message));
        }
    }

    std::vector<std::shared_ptr<QVPayPalTransaction>> applied;
    applied.reserve(std::size_t(results.size()));
    for (const auto& result : results) {
        if (!result || result->transactionID().isEmpty()) {
            platform::logError(QStringLiteral("skipping a search result without a TransactionID"));
            continue;
        }
        const QString id = result->transactionID();
        // Asked again for each result, because an earlier one on the page may have inserted the
        // record. The list of applied records keeps that one alive, so a repeated ID updates it
        // instead of creating a second.
        std::shared_ptr<QVPayPalTransaction> transaction = knownTransaction(id, context);
        if (!transaction && lookedUp) {
            transaction = context.insertNewObject<QVPayPalTransaction>();
            if (transaction) {
                // The ID must be set before remember(), which uses it as the key of the index.
                transaction->setTransactionID(id);
                remember(transaction);
            }
        } else if (!transaction) {
            // Reached when the page query failed. Nothing is known about this ID, so inserting
            // blindly could duplicate a record.
            transaction = transactionWithPaypalTransactionID(id, context);
        }
        if (!transaction)
            continue;
        applied.push_back(applySearchResult(transaction, *result, QString(), account, context));
    }
    return applied;
}

std::shared_ptr<QVPayPalTransaction> QVPayPalTransactionFactory::applySearchResult(
    const std::shared_ptr<QVPayPalTransaction>& transaction, const PayPalPaymentTransactionSearchResultType& result,
    const QString& xml, const std::shared_ptr<QVPayPalAccount>& account, store::ManagedObjectContext& context)
{
    // The part shared by the single and the page method. The transaction must not be null. The
    // date and gross amount are stored before the mass payment match that reads them, and the
    // direction is worked out at the end.
    QV_ASSERT_MAIN_THREAD();
    QVPayPalTransaction& t = *transaction;
    addAllSubObjectsToTransaction(transaction, context);
    if (account)
        t.setAccount(account);
    // The detail record's type, once stored, wins.
    if (t.transactionType().isEmpty())
        t.setTransactionType(result.type());
    // Moves the two halves of a currency conversion apart when they carry the same time. With a
    // timestamp of 1000000 microseconds the debit is stored at 1000010 and the credit at 1000020,
    // so sorting by date puts the debit first.
    qint64 extra = 0;
    if (result.type() == QLatin1String("Currency Conversion (credit)"))
        extra = 20;
    else if (result.type() == QLatin1String("Currency Conversion (debit)"))
        extra = 10;
    applyPaymentDate(t, timestampOf(result.timestamp(), extra));
    t.setPaymentStatus(result.status());
    t.setXml(xml);
    const auto additional = t.additionalInfo();
    // Tests the stored type, which may come from an earlier detail record instead of this result.
    if (additional && t.transactionType() == QLatin1String("Authorization"))
        additional->setIsInternal(true);
    if (const auto payer = t.payer()) {
        payer->setPayerEmail(result.payer());
        if (const auto name = payer->payerName())
            name->setDisplayName(result.payerDisplayName());
    }
    t.setGrossAmount(amountOrKept(result.grossAmount(), t.grossAmount(), context));
    t.setFeeAmount(amountOrKept(result.feeAmount(), t.feeAmount(), context));
    t.setNetAmount(amountOrKept(result.netAmount(), t.netAmount(), context));

    // A note that has text is kept. Matching is tried while the note is missing or empty, so it
    // cannot overwrite what the user wrote.
    const auto note = additional ? additional->note() : std::nullopt;
    if (additional && (!note || note->string.isEmpty()))
        matchMassPayment(transaction, result);

    // Runs after the match, which may have set the receiver text; a text that is present is not
    // replaced.
    setEmptyStringsToTransaction(transaction, context);
    if (QVAppDelegateServices* delegate = QVAppDelegateServices::current())
        delegate->addTransactionToMoneyReceivers(transaction);
    t.setDirection(directionForPayPalTransaction(t, context));
    return transaction;
}

// Looks for the waiting mass payment that this transaction belongs to and describes it in the
// transaction's note. A match needs the same currency, nearly the same time and the same total.
// The first record in the list that meets all three is taken.
void QVPayPalTransactionFactory::matchMassPayment(const std::shared_ptr<QVPayPalTransaction>& transaction,
                                                  const PayPalPaymentTransactionSearchResultType& result)
{
    QV_ASSERT_MAIN_THREAD();
    if (m_massPayInfos.empty())
        return;
    // The currency comes from the result, the value from the stored transaction. Without a gross
    // amount in the result the currency stays empty and no waiting record can match.
    const QString currency = result.grossAmount() ? result.grossAmount()->currencyID() : QString();
    const std::optional<Timestamp> date = transaction->paymentDate();
    const auto gross = transaction->grossAmount();
    const std::optional<double> grossValue = gross ? gross->amount() : std::nullopt;
    // Without a date or a value there is nothing to compare.
    if (!date || !grossValue)
        return;

    for (auto it = m_massPayInfos.begin(); it != m_massPayInfos.end(); ++it) {
        const QVMassPayInfo& info = **it;
        // A record that has no answer time yet, or lacks its currency, receivers or amount, stays
        // in the list for later.
        if (!info.responseTimestamp() || info.currencyID().isEmpty() || info.receiverEmails().isEmpty() || !info.amount())
            continue;
        if (info.currencyID() != currency)
            continue;
        // The times are in microseconds, so they may differ by three seconds in either direction;
        // exactly three seconds still matches.
        if (std::llabs(date->microseconds - info.responseTimestamp()->microseconds) > 3'000'000)
            continue;
        // Money sent has a negative gross amount, so the two cancel out: 3 receivers at 10.00 make
        // 30.00, and 30.00 + (-30.00) is 0. The margin of half a cent absorbs rounding of the
        // doubles. A positive gross amount of that size gives 60.00 and does not match.
        if (std::fabs(double(info.receiverEmails().size()) * *info.amount() + *grossValue) > 0.005)
            continue;

        QString receivers = Texts::tr("receivers: ");
        QString receiverText;
        for (const QString& email : info.receiverEmails()) {
            receivers += QStringLiteral("%1  ").arg(email);
            receiverText += QStringLiteral("%1 ").arg(email);
        }
        // The texts are put in by one arg() call, which fills all places at once. With a chain of
        // calls, a "%1" typed in the subject or message could be taken for a place to fill.
        const QString text =
            QStringLiteral("%1\n\n%2\n%3\n%4\n%5\n%6")
                .arg(Texts::tr("This transaction probably belongs to the following Send Money transaction "
                               "you did with Quorvel:"),
                     receivers,
                     Texts::tr("amount per receiver: %1")
                         .arg(qv::currency::localizedDescription(info.amount(), info.currencyID())),
                     Texts::tr("subject: %1").arg(info.subject()), Texts::tr("message:"), info.message());
        // Once this note has text, applySearchResult no longer tries to match the transaction.
        if (const auto additional = transaction->additionalInfo())
            additional->setNote(QVAttributedText{text, QString()});
        // The receiver field gets all addresses, separated by blanks, in place of what was stored.
        if (const auto receiver = transaction->receiver())
            receiver->setReceiver(receiverText);
        // A mass payment explains one transaction, so it leaves the list. Erasing invalidates the
        // iterator and the reference to the record, which is why the method returns at once.
        m_massPayInfos.erase(it);
        return;
    }
}
