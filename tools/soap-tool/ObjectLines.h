#pragma once
// One "path = value" line per set field of an object, paths made of document names, list items
// indexed from 0 ("PaymentTransactions[0].GrossAmount.contents = 12.50").

#include "soap/BWGeneratedObject.h"

namespace soaptool {

QStringList objectLines(const BWGeneratedObject& object, const QString& prefix = QString());

} // namespace soaptool
