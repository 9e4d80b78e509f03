#pragma once
// PayPal's published schema and captured messages live beside the repository, not in it
// (../shared/interop, or the folder QUORVEL_INTEROP_DIR names). Tests that read them skip where
// they are absent, with the reason.

#include <QtCore/QString>

#include <string>

namespace testsupport {

QString interopDir();

// Why a test cannot run here, or empty when the interop file or folder `relative` is present.
std::string missingInterop(const QString& relative);

} // namespace testsupport
