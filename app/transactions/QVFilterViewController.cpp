/*
 * Keeps the direction and search state and builds one predicate from it on demand. pressedButton,
 * setSearchCategory and searchField end in generatePredicate, which passes the result to the
 * delegate in the same call; setSearchString just stores the text, so one of the others must
 * follow it. The direction gives one equality condition, the search text one group of conditions
 * per word, and predicate() joins the two. No predicate at all means that nothing is filtered.
 */
#include "app/transactions/QVFilterViewController.h"

void QVFilterViewController::pressedButton(int tag)
{
    m_all = tag == 0;
    m_incoming = tag == 1;
    m_outgoing = tag == 2;
    m_neutral = tag == 3;
    m_bill = tag == 4;
    generatePredicate();
}

// The tag is stored unchecked; one above 7 searches the same key paths as tag 0.
void QVFilterViewController::setSearchCategory(unsigned tag)
{
    m_searchCategory = tag;
    generatePredicate();
}

// Only the space character separates words, so a tab stays inside its word. Text of spaces alone
// gives no words and therefore no search condition.
QStringList QVFilterViewController::searchWords(const QString& text)
{
    return text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

QStringList QVFilterViewController::keyPathsForSearchCategory(unsigned tag)
{
    // The order matters: the address category takes its part of this list by position, so an entry
    // added or moved before the phone shifts that slice.
    static const QStringList payer = {
        QStringLiteral("payer.payerEmail"),          QStringLiteral("payer.payerBusiness"),
        QStringLiteral("payer.payerID"),             QStringLiteral("payer.payerName.firstName"),
        QStringLiteral("payer.payerName.middleName"), QStringLiteral("payer.payerName.lastName"),
        QStringLiteral("payer.address.cityName"),    QStringLiteral("payer.address.countryNameFromPayPal"),
        QStringLiteral("payer.address.postalCode"),  QStringLiteral("payer.address.stateOrProvince"),
        QStringLiteral("payer.address.street1"),     QStringLiteral("payer.address.street2"),
        QStringLiteral("payer.address.phone"),       QStringLiteral("payer.payerName.displayName")};
    switch (tag) {
    case 1: return payer;
    case 2: return {QStringLiteral("receiver.receiver"), QStringLiteral("receiver.business"), QStringLiteral("receiver.receiverID")};
    // Seven entries from index 6: city, country, postal code, state, both streets and phone. The
    // display name at index 13 stays out.
    case 3: return payer.mid(6, 7);
    case 4: return {QStringLiteral("transactionID"), QStringLiteral("parentTransactionID")};
    case 5: return {QStringLiteral("paymentItemInfo.memo")};
    case 6: return {QStringLiteral("additionalInfo.searchableNote")};
    case 7:
        return {QStringLiteral("paymentItemInfo.itemNames"), QStringLiteral("paymentItemInfo.itemNumbers"),
                QStringLiteral("paymentItemInfo.itemOptions")};
    // Tag 0 lands here and searches 26 key paths, the 14 of the payer and 12 more. The auction
    // buyer ID and the invoice ID are searched in no other category.
    default:
        return payer + QStringList{QStringLiteral("paymentItemInfo.auctionInfo.buyerID"),
                                   QStringLiteral("receiver.receiver"),
                                   QStringLiteral("receiver.business"),
                                   QStringLiteral("receiver.receiverID"),
                                   QStringLiteral("paymentItemInfo.memo"),
                                   QStringLiteral("paymentItemInfo.invoiceID"),
                                   QStringLiteral("additionalInfo.searchableNote"),
                                   QStringLiteral("transactionID"),
                                   QStringLiteral("parentTransactionID"),
                                   QStringLiteral("paymentItemInfo.itemNames"),
                                   QStringLiteral("paymentItemInfo.itemNumbers"),
                                   QStringLiteral("paymentItemInfo.itemOptions")};
    }
}

std::optional<store::Predicate> QVFilterViewController::directionPredicate() const
{
    if (m_all)
        return std::nullopt;
    // No state is set after an unknown tag; the null value then means no direction condition, as
    // with All.
    const char* value = m_incoming ? "incoming" : m_outgoing ? "outgoing" : m_neutral ? "neutral" : m_bill ? "bill" : nullptr;
    if (!value)
        return std::nullopt;
    return store::Predicate::fromFormat(u"direction == %@", {store::Value(value)}).value();
}

std::optional<store::Predicate> QVFilterViewController::searchPredicate() const
{
    using store::Predicate;
    const QStringList keyPaths = keyPathsForSearchCategory(m_searchCategory);
    std::vector<Predicate> wordPredicates;
    // Each word must occur in at least one key path, but different words may match different ones.
    // "red shoes" in category 7 gives two OR groups of three comparisons, so "red" in the item
    // options and "shoes" in the item names is a match.
    for (const QString& word : searchWords(m_searchString)) {
        std::vector<Predicate> alternatives;
        for (const QString& keyPath : keyPaths)
            alternatives.push_back(Predicate::comparison(store::Expression::keyPath(keyPath), store::ComparisonOperator::Contains,
                                                         store::Expression::constant(word),
                                                         store::CaseInsensitive | store::DiacriticInsensitive));
        wordPredicates.push_back(Predicate::orPredicate(std::move(alternatives)));
    }
    if (wordPredicates.empty())
        return std::nullopt;
    // A single word needs no AND around its OR group.
    if (wordPredicates.size() == 1)
        return wordPredicates.front();
    return Predicate::andPredicate(std::move(wordPredicates));
}

std::optional<store::Predicate> QVFilterViewController::predicate() const
{
    auto direction = directionPredicate();
    auto search = searchPredicate();
    if (direction && search)
        return store::Predicate::andPredicate({*direction, *search});
    // With one part missing the other is returned as it is; with both missing this returns the
    // empty search part.
    return direction ? direction : search;
}

void QVFilterViewController::generatePredicate()
{
    if (m_delegate)
        m_delegate(*this, predicate());
}
