/*
 * Adds formatted text to a document through a temporary cursor.
 */
#include "kit_extras/string/AttributedStringExtensions.h"

#include <QtGui/QTextCursor>
#include <QtGui/QTextDocument>

namespace bw::mutableattributedstring {

void appendString(QTextDocument& document, const QString& text, const QTextCharFormat& attributes)
{
    QTextCursor cursor(&document);
    // A new cursor stands at the document's start.
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text, attributes);
}

} // namespace bw::mutableattributedstring
