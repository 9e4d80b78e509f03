/*
 * Turns transactions into address-book people and writes them to a folder, and separately hooks an
 * address book into the receivers' name lookup. The export opens its own book, finds or makes the
 * group, adds the people and saves at the end. The lookup keeps another book alive and passes on
 * its generation number, by which found names are known to be out of date. Both turn an empty
 * folder into the same default, so an exported payer can later be found as a receiver.
 */
#include "app/commands/AddressBookExport.h"

#include "store/entities/QVLocaleFormatting.h"
#include "store/entities/QVPayPalPayer.h"
#include "store/entities/QVPayPalPaymentItemInfo.h"
#include "store/entities/QVPayPalReceiver.h"
#include "store/entities/QVPayPalTransaction.h"

#include <QtCore/QCoreApplication>

namespace app::commands {

platform::VCardPerson personFromTransaction(const QVPayPalTransaction& transaction)
{
    // Starts empty and is filled only from parts that exist, so a transaction without a payer
    // still gives a person with a note.
    platform::VCardPerson person;
    const auto payer = transaction.payer();
    if (payer) {
        if (const auto name = payer->payerName()) {
            person.firstName = name->firstName();
            person.middleName = name->middleName();
            person.lastName = name->lastName();
            person.title = name->salutation();
            person.suffix = name->suffix();
        }
        person.organization = payer->payerBusiness();
        if (!payer->payerEmail().isEmpty())
            person.workEmails << payer->payerEmail();
    }

    person.note = QCoreApplication::translate("Commands", "exported by Quorvel") + QStringLiteral("\n\n");
    if (const auto items = transaction.paymentItemInfo())
        if (const auto auction = items->auctionInfo(); auction && !auction->buyerID().isEmpty())
            person.note += QCoreApplication::translate("Commands", "ebay buyer ID: %1").arg(auction->buyerID());

    if (const auto address = payer ? payer->address() : nullptr) {
        platform::VCardAddress a;
        // The line break goes in only between two non-empty street lines: "1 Main St" and "Flat 2"
        // become two lines, while either one alone gets no stray break.
        a.street = address->street1();
        if (!address->street1().isEmpty() && !address->street2().isEmpty())
            a.street += u'\n';
        a.street += address->street2();
        a.city = address->cityName();
        a.postalCode = address->postalCode();
        a.countryCode = address->countryCode().toLower();
        a.country = qv::format::countryDisplayName(address->countryCode());
        a.state = address->stateOrProvince();
        // An address with nothing in it is not attached at all. The country name is left out of
        // the test because it is derived from the code, which is tested.
        if (!(a.street.isEmpty() && a.city.isEmpty() && a.postalCode.isEmpty() && a.countryCode.isEmpty() && a.state.isEmpty()))
            person.workAddress = a;
        if (!address->phone().isEmpty())
            person.mainPhones << address->phone();
    }
    // The payer's own phone follows the address's phone, so the latter comes first when both are
    // given.
    if (payer && !payer->contactPhone().isEmpty())
        person.mainPhones << payer->contactPhone();
    return person;
}

QString addTransactionsToAddressBook(const std::vector<std::shared_ptr<QVPayPalTransaction>>& transactions,
                                     const QString& groupName, const QString& folder)
{
    platform::AddressBook book(folder.isEmpty() ? platform::AddressBook::defaultFolder() : folder);
    // An empty string stands for "no such group"; only then is the group made, so repeated exports
    // share one.
    const QString group = book.groupNamed(groupName).value_or(QString());
    const QString groupUid = group.isEmpty() ? book.addGroup(groupName) : group;
    for (const auto& t : transactions)
        if (t)
            book.addPerson(personFromTransaction(*t), groupUid);
    // One save after the loop covers the group and its people. An empty text means success and is
    // passed on as such.
    const QString error = book.save();
    return error.isEmpty() ? QString() : QStringLiteral("address book did not save cleanly! (%1)").arg(error);
}

void installAddressBookSearch(const QString& folder)
{
    // Both functions below hold this one book, which therefore outlives this call for as long as
    // either is kept.
    auto book = std::make_shared<platform::AddressBook>(folder.isEmpty() ? platform::AddressBook::defaultFolder() : folder);
    // The names found are kept until the folder's cards are read again: after the command added
    // people, or another program changed the folder.
    QVPayPalReceiver::setAddressBookSearch(
        [book](const QString& email) -> std::optional<QVPayPalReceiver::AddressBookPerson> {
            const auto person = book->personWithEmail(email);
            if (!person)
                return std::nullopt;
            return QVPayPalReceiver::AddressBookPerson{person->firstName, person->lastName, person->organization};
        },
        [book] { return book->peopleGeneration(); });
}

} // namespace app::commands
