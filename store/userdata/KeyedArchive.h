#pragma once
// Reads user-data backups that earlier installations wrote: a keyed archive in a binary property
// list ("$archiver", "$objects", "$top" with "root"). Only the classes the backup may hold are
// decoded: mutable dictionaries (string keys), strings, dates and attributed texts (their plain
// text; their attributes are never decoded). An object of any other class, a reference out of range,
// a cycle or too deep a nesting rejects the file as a whole. An object referred to more than once is
// decoded once and shared, and the binary property list is checked before libplist expands it.

#include "store/userdata/UserDataFile.h"

namespace qv::userdata {

// True when the bytes start like a binary property list.
bool isBinaryPropertyList(const QByteArray& bytes);

DecodeResult decodeKeyedArchive(const QByteArray& bytes);

} // namespace qv::userdata
