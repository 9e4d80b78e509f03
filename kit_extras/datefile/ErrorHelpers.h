#pragma once
// The kit error with a recovery suggestion.

#include "kit/BWError.h"

namespace bw::error {

inline const QString kNSLocalizedDescriptionKey = QStringLiteral("NSLocalizedDescription");
inline const QString kNSLocalizedRecoverySuggestionErrorKey = QStringLiteral("NSLocalizedRecoverySuggestion");

// Domain "com.brasswick.error.bwkit", code 0; the user information holds the description and the
// suggestion. Both must be present (a null text is a broken precondition: an empty error).
BWError bw_errorWithLocalizedDescription(const QString& message, const QString& suggestion);

} // namespace bw::error
