#pragma once
// The line under a form that says why its action cannot go on yet.

#include <QtCore/QString>

class QLabel;
class QWidget;

namespace app {

// A word-wrapped label in the palette's warning colour, hidden while it has no text.
QLabel* makeValidationLabel(QWidget* parent);
void setValidationMessage(QLabel* label, const QString& message);

} // namespace app
