#pragma once
// The about panel: the program's icon, name and version over the credits.

#include <QtCore/QString>

class QDialog;
class QWidget;

namespace app::commands {

// The credits' HTML with "__MAILTO_SUBJECT__" filled in; empty when the resource is missing.
QString creditsHTML();

// A new panel (deleted when closed), or null when the program carries no credits.
QDialog* makeAboutPanel(QWidget* parent);

} // namespace app::commands
