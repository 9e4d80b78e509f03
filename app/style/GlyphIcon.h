#pragma once
// A one-colour symbol (plus, minus) drawn from an SVG in the text colour of the palette in use when it
// is painted, so it reads on light and dark themes alike; disabled and selected forms follow the
// palette's disabled and highlighted text colours.

#include <QtGui/QIcon>

namespace app::style {

// svgPath: a file or resource path; only the shape's coverage is used, not its colours.
QIcon glyphIcon(const QString& svgPath);

} // namespace app::style
