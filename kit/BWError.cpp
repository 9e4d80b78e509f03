/*
 * Builds kit errors; a null message fails the assertion and yields a default-constructed error
 * with an empty domain.
 */
#include "kit/BWError.h"

#include "platform/Assert.h"

namespace bw::error {

BWError bw_errorWithLocalizedDescription(const QString& message)
{
    if (!QV_PARAMETER_ASSERT(!message.isNull()))
        return BWError{};
    return BWError{kBWKitErrorDomain, 0, message, {}};
}

} // namespace bw::error
