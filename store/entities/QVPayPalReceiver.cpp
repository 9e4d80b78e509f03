/*
 * Registers the receiver entity and finds a display name for its e-mail address through an address
 * book search that the application installs. The search, its generation callback and the names
 * found are one static state shared by every receiver, so installing a new search affects them all
 * at once.
 */
#include "store/entities/QVPayPalReceiver.h"
#include "store/entities/QVEntities.h"

QV_DEFINE_TO_ONE(QVPayPalReceiver, QVPayPalTransaction, transaction, setTransaction, "transaction")
namespace {

struct AddressBookState {
    QVPayPalReceiver::AddressBookSearch search;
    QVPayPalReceiver::AddressBookGeneration generation;
    // Address -> the name found (empty: nobody), for the generation it was found in.
    QHash<QString, QString> names;
    quint64 namesGeneration = 0;
};

AddressBookState& addressBook()
{
    static AddressBookState book;
    return book;
}

// The names found so far, forgotten when the address book changed since.
QHash<QString, QString>& nameCache()
{
    AddressBookState& book = addressBook();
    // Without a generation callback the names stay until setAddressBookSearch is called again.
    if (book.generation) {
        const quint64 generation = book.generation();
        // Any difference counts, not just a higher number. With names found under 3, an answer of
        // 4 empties the cache and records 4.
        if (generation != book.namesGeneration) {
            book.names.clear();
            book.namesGeneration = generation;
        }
    }
    return book.names;
}

} // namespace

void QVPayPalReceiver::describe(store::EntityBuilder& e)
{
    for (const char* name : {"business", "receiver", "receiverID"})
        e.attribute(QString::fromLatin1(name), store::AttributeType::String);
    e.toOne(QStringLiteral("transaction"), QStringLiteral("QVPayPalTransaction"), QStringLiteral("receiver"));
}

void QVPayPalReceiver::setAddressBookSearch(AddressBookSearch search, AddressBookGeneration generation)
{
    AddressBookState& book = addressBook();
    book.search = std::move(search);
    book.generation = std::move(generation);
    // Names from the former search must not answer for the new one.
    book.names.clear();
    book.namesGeneration = 0; // asked when a name is first needed
}

QString QVPayPalReceiver::nameInAddressBookFromEmail(const QString& email)
{
    const AddressBookSearch& search = addressBook().search;
    if (!search || email.isEmpty())
        return {};
    const auto person = search(email);
    if (!person)
        return {};
    return qv::values::addressBookDisplayName(person->firstName, person->lastName, person->organization);
}

QVTwoLinesData QVPayPalReceiver::twoLineDescription() const
{
    // nameCache is fetched anew for each description, so a changed address book is noticed here.
    return qv::values::receiverTwoLineDescription(business(), receiver(), nameCache(), &nameInAddressBookFromEmail);
}
