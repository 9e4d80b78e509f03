#pragma once
// Growing rich text: a QTextDocument stands for the attributed string, a QTextCharFormat for its
// attributes (font, foreground colour, ...).

#include <QtCore/QString>
#include <QtGui/QTextCharFormat>

class QTextDocument;

namespace bw::mutableattributedstring {

// Appends the text with the attributes at the end of the document.
void appendString(QTextDocument& document, const QString& text, const QTextCharFormat& attributes);

} // namespace bw::mutableattributedstring
