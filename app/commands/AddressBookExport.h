#pragma once
// The address-book command: each selected transaction's payer becomes a person of the address
// book, in the group of the given name (made when missing). The same folder is searched for the
// names of receivers.

#include "platform/AddressBook.h"

#include <QtCore/QString>

#include <memory>
#include <vector>

class QVPayPalTransaction;

namespace app::commands {

// The person made from a transaction's payer; missing parts stay empty.
platform::VCardPerson personFromTransaction(const QVPayPalTransaction& transaction);

// Adds the payers to the address book in folder (default: the program's vCard folder) and saves
// it; the error, empty on success.
QString addTransactionsToAddressBook(const std::vector<std::shared_ptr<QVPayPalTransaction>>& transactions,
                                     const QString& groupName, const QString& folder = QString());

// Lets the receiver column find people by e-mail in the address book in folder (default: the
// program's vCard folder, the one the command writes), read back from its cards.
void installAddressBookSearch(const QString& folder = QString());

} // namespace app::commands
