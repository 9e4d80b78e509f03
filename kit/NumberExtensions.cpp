/*
 * Turns text into a boolean by comparing it with a few fixed words, without trimming, so " yes"
 * with a leading space falls through to the default.
 */
#include "kit/NumberExtensions.h"

namespace bw::number {

bool numberWithBoolByInterpretingString(const QString& text, bool defaultBool)
{
    if (text.isEmpty())
        return false;
    if (text == u"1")
        return true;
    if (text == u"0")
        return false;
    const QString lower = text.toLower();
    if (lower == u"yes" || lower == u"true")
        return true;
    if (lower == u"no" || lower == u"false")
        return false;
    return defaultBool;
}

bool numberWithBoolByInterpretingString(const QString& text)
{
    return numberWithBoolByInterpretingString(text, false);
}

} // namespace bw::number
