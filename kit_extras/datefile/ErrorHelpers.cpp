/*
 * Builds a kit error that carries the message twice, as the error's own text and under the
 * description key of the user information, so readers of either place find the same words.
 */
#include "kit_extras/datefile/ErrorHelpers.h"

#include "platform/Assert.h"

namespace bw::error {

BWError bw_errorWithLocalizedDescription(const QString& message, const QString& suggestion)
{
    if (!QV_ASSERT_MSG(!message.isNull(), QStringLiteral("Invalid parameter not satisfying: inLocalizedDescription")) ||
        !QV_ASSERT_MSG(!suggestion.isNull(), QStringLiteral("Invalid parameter not satisfying: inRecoverySuggestion")))
        return BWError{};
    return BWError{kBWKitErrorDomain,
                   0,
                   message,
                   {{kNSLocalizedDescriptionKey, message}, {kNSLocalizedRecoverySuggestionErrorKey, suggestion}}};
}

} // namespace bw::error
