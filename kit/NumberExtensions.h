#pragma once
// Reading a boolean from user-entered or stored text.

#include <QtCore/QString>

namespace bw::number {

// "1", "yes", "true" (any case) are true; "0", "no", "false" false; an absent or empty text is
// false whatever the default; any other text gives the default.
bool numberWithBoolByInterpretingString(const QString& text, bool defaultBool);
bool numberWithBoolByInterpretingString(const QString& text);

} // namespace bw::number
