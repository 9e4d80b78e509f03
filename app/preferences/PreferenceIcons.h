#pragma once
// Icons of the preferences toolbar and the account list buttons: the desktop theme's icon where
// it has one, else our own drawing in resources/icons/<name>.svg.

#include <QtGui/QIcon>

namespace app {

// name: "PrefsGeneral", "PrefsToken", "PrefsUpdate", "AccountAdd", "AccountRemove" or "Help".
QIcon preferenceIcon(const QString& name);

} // namespace app
