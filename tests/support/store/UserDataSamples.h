#pragma once
// User-data backups of any size, made in the test run: records shaped like real ones (a note, a
// stage, their dates; some with only a stage), in this program's own form or as the keyed archive an
// earlier installation wrote, with classes and key strings shared as the platform's archiver shares them.

#include "store/userdata/UserDataFile.h"

#include <QtCore/QByteArray>

namespace testsupport {

qv::userdata::UserData sampleUserData(int records);

// The keyed archive of the data, in a binary property list.
QByteArray keyedArchiveOf(const qv::userdata::UserData& data);

} // namespace testsupport
