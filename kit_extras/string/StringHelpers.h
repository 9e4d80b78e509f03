#pragma once
// Text helpers beyond the kit's own (kit/StringExtensions.h): replacing and filtering, percent
// escaping for URLs, queries and mail links, CDATA unwrapping, file names, RTF, currency text.
// No state; none changes its argument. An absent text is a null QString.

#include "kit/StringExtensions.h"

#include <QtCore/QFlags>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariantMap>

#include <functional>

namespace bw::string {

// The strings table translations are looked up in when none is named.
inline constexpr char kDefaultStringsTable[] = "Localizable";

// -1, 0 or 1 for ascending, same and descending.
using ComparisonResult = int;

// Compares the translations of both texts (default strings table) without regard to letter case.
ComparisonResult compareByLocalizedStringValue(const QString& text, const QString& other);

enum class CompareOption {
    CaseInsensitive = 0x1,
    Literal = 0x2,
    Backwards = 0x4,
    Anchored = 0x8,
    RegularExpression = 0x400,
};
Q_DECLARE_FLAGS(CompareOptions, CompareOption)

// Every occurrence replaced, literal and case-sensitive; an empty target changes nothing.
QString stringByReplacingEveryOccurrenceOfString(const QString& text, const QString& target,
                                                 const QString& replacement);
// With options: case-insensitive, anchored (at the start, or at the end with Backwards), or a
// regular expression (the replacement may name groups as $0..$9; a backslash quotes the next
// character). Occurrences never overlap. An invalid expression changes nothing.
QString stringByReplacingEveryOccurrenceOfString(const QString& text, const QString& target,
                                                 const QString& replacement, CompareOptions options);

// Without control and format characters (Cc, Cf); line feed and carriage return stay.
QString stringByRemovingControlCharacters(const QString& text);
// Only the code points in the set, in their order (a lone surrogate is tested as its own value).
QString stringByRemovingEverythingExceptCharactersInSet(const QString& text,
                                                        const std::function<bool(char32_t)>& inSet);
QString stringByRemovingEverythingExceptCharactersInSet(const QString& text, const QString& characters);
QString stringByRemovingEverythingExceptlowercaseASCIILetters(const QString& text);

// "&", ":", "?", "=" escaped, in that order; nothing else.
QString stringByAddingMailtoSavePercentEscapes(const QString& text);
// UTF-8 percent escapes of everything outside the characters a query may hold (RFC 3986: unreserved,
// "!$&'()*+,;=", ":", "@", "/", "?"). A null text for text that is not valid UTF-16.
QString stringByAddingURLPercentEscapes(const QString& text);
// The same, leaving "#", "[" and "]" unescaped as well.
QString stringByAddingURLPercentEscapesIncludingReservedCharacters(const QString& text);
// Escapes everything except letters, digits and "-._~": a name or value escaped like this can never
// add a parameter, end the query or start a fragment. The query and form writers use it.
QString stringByAddingURLQueryComponentEscapes(const QString& text);
// Every escape decoded as UTF-8; a null text when an escape is malformed or the bytes are no UTF-8.
QString stringByReplacingURLPercentEscapes(const QString& text);
// The text and the component joined by one "/" unless the text already ends with one.
QString stringByAppendingURLComponent(const QString& text, const QString& component);

// A text fit to stand between double quotes of a script: backslash and double quote escaped.
QString stringByEscapingForbiddenAppleScriptCharacters(const QString& text);

// "<base> N.<ext>" for the first N from 2 to 9999 at which nothing exists (not even a dangling link);
// empty when all are taken or the path is empty.
QString nextAvailablePathByAppendingNumber(const QString& path);

// The text without its CDATA markers; unchanged (and logged) when a section holds a stray "]]>".
QString stringByUnwrappingCData(const QString& text);

// True for an empty or absent prefix; otherwise whether the text begins with it, ignoring case.
bool hasPrefixCaseInsensitive(const QString& text, const QString& prefix);

// The text, "?" and "name=value" pairs joined by "&", in the map's order; values that are absent
// are left out. Names and values are escaped with stringByAddingURLQueryComponentEscapes.
QString stringByAppendingURLParametersFromDictionary(const QString& text, const QVariantMap& parameters);
// A query (without "?") as a map from name to value (QString). A piece without "=" maps itself,
// not decoded, to the empty text; a piece whose name or value does not decode is left out.
QVariantMap URLParameters(const QString& query);

// Every trailing repetition of the suffix removed; an empty suffix changes nothing.
QString substringWithoutTrailingString(const QString& text, const QString& suffix);
// Consecutive pieces of `length` UTF-16 units, the last one shorter; a length of 0 is a broken
// precondition (empty result).
QStringList substringsOfLength(const QString& text, qsizetype length);

// Units of 128 and above as "\uc0\uNNNN" (decimal, unsigned), line feed as "\n\\\n".
QString stringFormattedForRTF(const QString& text);

// Without / \ ? % * | " < > and NUL; runs of full stops shortened to one and leading "." and "-"
// removed, so the result is never "." or "..", never holds "..", "/" or starts with "-".
QString sanitizedFileNameString(const QString& text);

// "€" for "EUR", "$" for "USD", "¤" otherwise (exact, case-sensitive).
QString currencyCodeToSymbol(const QString& code);
// An amount in minor units written with the current locale's decimal separator ("7" -> "0.07").
QString currencyValue(const QString& minorUnits);
// The same with a given separator.
QString currencyValue(const QString& minorUnits, const QString& decimalSeparator);

// Whether the text holds "<html", "<body" or "<script" in any letter case.
bool containsHTML(const QString& text);

} // namespace bw::string

Q_DECLARE_OPERATORS_FOR_FLAGS(bw::string::CompareOptions)
