#pragma once
// Requests of the six PayPal calls with every field the program may send set to a sample value.

#include "soap/BWGeneratedObject.h"

namespace soaptool {

// The operation names the tool knows, in the order of its help text.
QStringList operationNames();
// The request of the operation ("GetBalance", ...) with sample values, or null for an unknown name.
BWObjectPtr sampleRequest(const QString& operation);
// The response type of the operation, named with or without the "PayPal" prefix and "Type" suffix.
const BWTypeInfo* responseType(const QString& name);

} // namespace soaptool
