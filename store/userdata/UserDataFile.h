#pragma once
// The file format of the user-data backup ("QuorvelUserData.data").
//
//   line 1   "QuorvelUserData 1"            magic and format version
//   line 2   "sha256 " + 64 hex digits      checksum of everything after this line
//   rest     UTF-8 JSON: the root value
//
// Every value is tagged with its kind, and reading accepts exactly four kinds:
//   {"dictionary": {"key": value, ...}}  {"string": "text"}
//   {"date": "2024-05-01T12:00:00.000010Z"}  (UTC, microseconds; "@<microseconds>" outside 1-9999)
//   {"attributedText": {"string": "plain", "html": "rich"}}
// The root is a dictionary with "dateOfNewestInformation" (date) and "transactionDicts" (dictionary of
// transaction ID -> record); a record is a dictionary whose keys "note" (attributed text),
// "noteChangeDate" (date), "stage" (string) and "stageChangeDate" (date) are each optional.
// Anything else (another kind, a wrong kind under a known key, a bad checksum, a newer version,
// broken JSON) rejects the file as a whole.

#include "store/entities/QVAttributedText.h"

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QString>

#include <cstdint>
#include <optional>

namespace qv::userdata {

// NSDate's distant past, 0001-01-01 00:00:00 UTC, in microseconds since 1970.
constexpr std::int64_t kDistantPast = -62135596800LL * 1000000LL;

struct Record {
    std::optional<QVAttributedText> note;
    std::optional<std::int64_t> noteChangeDate;
    std::optional<QString> stage;
    std::optional<std::int64_t> stageChangeDate;
    friend bool operator==(const Record&, const Record&) = default;
};

struct UserData {
    std::int64_t dateOfNewestInformation = kDistantPast;
    QHash<QString, Record> transactionDicts;
    friend bool operator==(const UserData&, const UserData&) = default;
};

QByteArray encode(const UserData& data);

struct DecodeResult {
    std::optional<UserData> data;
    QString error; // why the file was rejected
};
// Reads this format, and the keyed archives of earlier installations (KeyedArchive.h).
DecodeResult decode(const QByteArray& bytes);

// "2024-05-01T12:00:00.000010Z" for the years 0001-9999; any other date as "@" and its exact count of
// microseconds since 1970 ("@-62135596800000001"), so every date reads back. Readers accept exactly
// these two forms.
QString dateToText(std::int64_t microseconds);
std::optional<std::int64_t> dateFromText(QStringView text);

} // namespace qv::userdata
