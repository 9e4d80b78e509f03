#pragma once
// The program's own icons: SVGs from resources/icons/, built into the program, crisp at any scale and
// the same on every desktop theme.

#include <QtGui/QIcon>
#include <QtGui/QImage>

namespace app::style {

enum class IconName { Application, Account, SmartFolder };

QIcon icon(IconName name);

// The desktop theme's icon of that name, else our SVG resources/icons/<ownName>.svg.
QIcon themedIcon(const QString& themeName, const QString& ownName);

// One of our SVG images ("In", "pending", ...) rendered at its own size times the ratio; null for
// an unknown name.
QImage svgImage(const QString& name, qreal devicePixelRatio);

// Makes the transaction status icons come from our SVGs at the ratio (the screen's).
void installStatusImages(qreal devicePixelRatio);

} // namespace app::style
