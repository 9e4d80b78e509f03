/*
 * Creates the warning label and changes its text and visibility together, so that an empty message
 * hides it. Callers should go through setValidationMessage, since setting the text directly would
 * leave the label hidden.
 */
#include "app/sheets/QVValidationLabel.h"

#include "app/style/QVPalette.h"

#include <QtWidgets/QLabel>

namespace app {

QLabel* makeValidationLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QStringLiteral("validationMessage"));
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, style::namedColor(style::NamedColor::Warning, palette));
    label->setPalette(palette);
    label->setVisible(false);
    return label;
}

void setValidationMessage(QLabel* label, const QString& message)
{
    label->setText(message);
    label->setVisible(!message.isEmpty());
}

} // namespace app
