#pragma once
// Which dated copies to delete: keep the newest half of the limit, then the newest copy of each day
// going back from now, until as many again are kept. Pure logic; the file work is QVStoreCopies.

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <vector>

struct QVStoreCopyEntry {
    QString fileName;
    qint64 msecsSinceEpoch = 0; // the date of its name
};

// The "maxBackups" value read as an unsigned number: below 3 (also a missing value) means 14, and a
// negative value becomes so large that nothing is ever deleted.
quint64 QVStoreCopyLimit(qint64 maxBackupsDefault);

// The file names to delete among copies, for a limit and the current time. Nothing when there are no
// more copies than the limit.
QStringList QVStoreCopiesToDelete(std::vector<QVStoreCopyEntry> copies, quint64 limit, qint64 nowMsecsSinceEpoch);
