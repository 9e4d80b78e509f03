#include "store/entities/QVPayPalReceiver.h"
#include "store/entities/QVEntities.h"

QV_DEFINE_TO_ONE(QVPayPalReceiver, QVPayPalTransaction, transaction, setTransaction, "transaction")
namespace {

QVPayPalReceiver::AddressBookSearch& addressBookSearch()
{
    static QVPayPalReceiver::AddressBookSearch search;
    return search;
}

QHash<QString, QString>& nameCache()
{
    static QHash<QString, QString> cache;
    return cache;
}

} // namespace

void QVPayPalReceiver::describe(store::EntityBuilder& e)
{
    for (const char* name : {"business", "receiver", "receiverID"})
        e.attribute(QString::fromLatin1(name), store::AttributeType::String);
    e.toOne(QStringLiteral("transaction"), QStringLiteral("QVPayPalTransaction"), QStringLiteral("receiver"));
}

void QVPayPalReceiver::setAddressBookSearch(AddressBookSearch search)
{
    addressBookSearch() = std::move(search);
    nameCache().clear();
}

QString QVPayPalReceiver::nameInAddressBookFromEmail(const QString& email)
{
    const AddressBookSearch& search = addressBookSearch();
    if (!search || email.isEmpty())
        return {};
    const auto person = search(email);
    if (!person)
        return {};
    return qv::values::addressBookDisplayName(person->firstName, person->lastName, person->organization);
}

QVTwoLinesData QVPayPalReceiver::twoLineDescription() const
{
    return qv::values::receiverTwoLineDescription(business(), receiver(), nameCache(), &nameInAddressBookFromEmail);
}

void QVPayPalReceiver::clearNameCacheForTests()
{
    nameCache().clear();
}
