#pragma once
// The debug menu's "Save as XML…": the store's whole object graph in the XML form the example
// database is shipped in (see store/stack/QVExampleDatabase.h), so that a store made by hand can
// become an example database.

#include "store/persistence/StoreResult.h"

#include <QtCore/QByteArray>

#include <functional>

class QWidget;
namespace store {
class ManagedObjectContext;
}

namespace app::commands {

// Every object of the context with its attributes and relationships.
store::Result<QByteArray> xmlFromStore(store::ManagedObjectContext& context);

// Asks for a file (modal save panel), writes the XML there and then ends the program through
// terminate; an error is presented and the program keeps running. Without a store, "no stores!"
// is logged.
void saveStoreAsXML(QWidget* window, store::ManagedObjectContext* context, const std::function<void()>& terminate);

} // namespace app::commands
