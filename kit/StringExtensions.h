#pragma once
// String helpers: clean-up for CSV cells and XML text, identifiers, comparisons.
// An absent string is a null QString.

#include <QtCore/QString>

#include <functional>

namespace bw::string {

// A new random UUID: 36 characters, upper-case hexadecimal digits and hyphens.
QString UUID();

QString stringByRemovingCharactersInSet(const QString& text, const QString& characters);
QString stringByRemovingCharactersInSet(const QString& text, const std::function<bool(QChar)>& inSet);

// Lower-cased comparison; false for an absent other string.
bool isEqualToStringIgnoringCase(const QString& text, const QString& other);

// In this order: "," -> "_", '"' -> "''", TAB -> four spaces, ";" -> "_", CR and LF removed.
QString stringByRemovingCSVUnsafeCharacters(const QString& text);

// The text as CDATA sections; "]]" is kept outside every section, so none can end early.
QString cdataString(const QString& text);

QString stringByRemovingCarriageReturnAndLineFeed(const QString& text);

} // namespace bw::string
