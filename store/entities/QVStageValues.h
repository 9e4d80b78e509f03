#pragma once
// The stage value that means "no stage yet": the user-data backup does not copy it.

#include <QtCore/QString>

inline const QString kQVAdditionalTransactionInfoTypeNew = QStringLiteral("kQVAdditionalTransactionInfoTypeNew");
