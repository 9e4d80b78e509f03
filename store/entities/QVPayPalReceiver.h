#pragma once
// The receiver of a transaction: the address the payment was sent to and the primary one.

#include "store/entities/QVEntitySupport.h"
#include "store/entities/QVTwoLinesData.h"
#include "store/entities/SubEntityValues.h"

#include <functional>

class QVPayPalTransaction;

class QVPayPalReceiver : public store::ManagedObject {
public:
    static constexpr const char* entityName = "QVPayPalReceiver";
    static void describe(store::EntityBuilder& e);

    QV_STRING_ATTRIBUTE(business, setBusiness, "business")
    QV_STRING_ATTRIBUTE(receiver, setReceiver, "receiver")
    QV_STRING_ATTRIBUTE(receiverID, setReceiverID, "receiverID")
    QV_TO_ONE(QVPayPalTransaction, transaction, setTransaction, "transaction")

    // A person of the user's address book.
    struct AddressBookPerson {
        QString firstName, lastName, organization;
    };
    // Finds the first person with this e-mail (compared without regard to case), or nothing. The
    // application installs the address book's search; without one nobody is found.
    using AddressBookSearch = std::function<std::optional<AddressBookPerson>(const QString& email)>;
    // A number that changes whenever the search may answer differently (the address book was read
    // again); asked before each cached name is used, so it must be cheap.
    using AddressBookGeneration = std::function<quint64()>;
    static void setAddressBookSearch(AddressBookSearch search, AddressBookGeneration generation = {});
    // "first last", else the one present, else the organisation; empty when nobody matches.
    static QString nameInAddressBookFromEmail(const QString& email);
    // The name found for the used (else primary) address over the address; each address is searched
    // once per generation of the address book.
    QVTwoLinesData twoLineDescription() const;
    QString csvValueForKey(QStringView key) const { return stringValue(key); }

    static const QStringList& fullKeys() { return qv::values::receiverColumns().fullKeys; }
    static const QMap<QString, QString>& headerNames() { return qv::values::receiverColumns().headerNames; }
};
