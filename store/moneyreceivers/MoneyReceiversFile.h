#pragma once
// The file format of the money-receiver list ("MoneyReceivers.data"):
//
//   line 1   "QuorvelMoneyReceivers 1"     magic and format version
//   line 2   "sha256 " + 64 hex digits     checksum of everything after this line
//   rest     UTF-8 JSON: [{"name": "...", "email": "..."}, ...]
//
// Only names and e-mail addresses are kept. Anything else (another magic, a newer version, a bad
// checksum, broken JSON, an element that is not an object of two strings) rejects the whole file.

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QString>

#include <optional>

namespace qv::moneyreceivers {

using Entry = QPair<QString, QString>; // name, e-mail

QByteArray encode(const QList<Entry>& entries);

struct DecodeResult {
    std::optional<QList<Entry>> entries;
    QString error; // why the file was rejected
};
DecodeResult decode(const QByteArray& bytes);

// Writes the bytes to a temporary file beside path, readable and writable by the owner only, and
// renames it over path. False with a message when it could not.
bool writeOwnerOnlyFileAtomically(const QString& path, const QByteArray& bytes, QString* error);

} // namespace qv::moneyreceivers
