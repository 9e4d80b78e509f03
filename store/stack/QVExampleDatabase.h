#pragma once
// The example database's file form: our own XML of the object graph, which the program ships and
// the first-run wizard places at the example store's path. Opening converts it in place into a
// SQLite store (written beside it, then renamed over it), so a broken XML file stays as it was.
//
//   <?xml version="1.0" encoding="UTF-8"?>
//   <store>
//     <object entity="QVPayPalAccount" id="account">
//       <attribute name="uniqueID">ExampleDatabase</attribute>
//       <relationship name="balances"><ref id="balance-usd"/></relationship>
//     </object>
//     <object entity="QVPayPalTransaction" id="t1">
//       <attribute name="paymentDate">2024-05-01T12:00:00.000000Z</attribute>
//       <relationship name="account" ref="account"/>
//     </object>
//   </store>
//
// Attribute texts are read by the model's type: integers and reals in C-locale form, booleans
// YES/NO, dates as UTC ISO 8601, archived values as their UTF-8 text form. Objects may refer to
// objects that come later. A document type declaration is refused.

#include "store/persistence/ManagedObjectContext.h"
#include "store/persistence/Model.h"
#include "store/persistence/StoreResult.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <memory>

namespace qv::example {

// True when the file starts like an XML document (and so is not yet a SQLite store).
bool isXmlStoreFile(const QString& path);

// Inserts the objects of the XML document into the context without saving; the caller drops the
// context on an error, which names the line.
store::Result<void> importXmlStore(const QByteArray& xml, store::ManagedObjectContext& context);

// Replaces the XML file at path by a SQLite store of the model holding the same graph.
store::Result<void> convertXmlStoreFile(const QString& path, std::shared_ptr<const store::Model> model);

} // namespace qv::example
