#pragma once
// The program's named colours. Each has a light and a dark form; the form follows the palette it is
// asked for (dark when the palette's window colour is dark), so windows read well in both themes.
// Windows ask here instead of writing colour values of their own.

#include <QtGui/QColor>
#include <QtGui/QPalette>
#include <QtCore/QString>

namespace app::style {

enum class NamedColor {
    QuickInfoBackground,      // "quickInfoBackground": the quick-info table
    QuickInfoValueBackground, // "quickInfoValueBackground": the value bubbles
    QuickInfoValueText,       // text inside the bubbles
    InspectorViewBackground,  // "inspectorViewBackground": the notes area
    FilterViewBackground,     // "filterViewBackground": the filter bar
    FilterViewBorder,         // "filterViewBorder": lines around the filter bar and the inspector
    GradientBoxStart,         // "gradientBoxGradientStartingColor"
    GradientBoxEnd,           // "gradientBoxGradientEndingColor"
    GradientBoxBorder,        // "gradientBoxBorderColor"
    SourceListBackground,     // the source list's pane
    GroupTitle,               // the group rows "ACCOUNTS", "SMART FOLDERS"
    Incoming,                 // amounts received
    Outgoing,                 // amounts paid
    Warning,                  // "Invalid credentials!" and similar marks
};

// The colour for the palette's theme (the application's palette when none is given).
QColor namedColor(NamedColor name, const QPalette& palette);
QColor namedColor(NamedColor name);

// By the name the colour has in the asset list ("quickInfoBackground"...); invalid for an unknown name.
QColor namedColor(const QString& name, const QPalette& palette);

// True when the palette's window colour is dark.
bool isDark(const QPalette& palette);

} // namespace app::style
