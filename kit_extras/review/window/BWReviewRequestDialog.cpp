/*
 * Builds the review question from plain widgets and reports the answer through the
 * buttonGotClicked callback. The buttons, Escape and closing the window all end in that callback
 * with a tag. None of them hides the window while a callback is set, so the receiver has to call
 * orderOut. The widgets are built once; showRequest can bring the same window up again with new
 * texts.
 */
#include "kit_extras/review/window/BWReviewRequestDialog.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyle>
#include <QtWidgets/QVBoxLayout>

BWReviewRequestDialog::BWReviewRequestDialog(QWidget* parent)
    : QDialog(parent), m_title(new QLabel(this)), m_message(new QLabel(this))
{
    setWindowTitle(tr("Write a Review"));
    setModal(false);

    QFont headline = m_title->font();
    headline.setBold(true);
    headline.setPointSizeF(headline.pointSizeF() * 1.15);
    m_title->setFont(headline);
    // A long headline takes a second line instead of being cut.
    m_title->setWordWrap(true);
    m_message->setWordWrap(true);
    m_title->setObjectName(QStringLiteral("title"));
    m_message->setObjectName(QStringLiteral("message"));

    auto* icon = new QLabel(this);
    const QIcon appIcon = QApplication::windowIcon().isNull() ? style()->standardIcon(QStyle::SP_MessageBoxInformation)
                                                              : QApplication::windowIcon();
    icon->setPixmap(appIcon.pixmap(64, 64));
    icon->setAlignment(Qt::AlignTop);

    auto* texts = new QVBoxLayout;
    texts->addWidget(m_title);
    texts->addWidget(m_message);
    texts->addStretch(1);

    auto* top = new QHBoxLayout;
    top->setSpacing(16);
    top->addWidget(icon);
    top->addLayout(texts, 1);

    auto* buttons = new QDialogButtonBox(this);
    auto* never = buttons->addButton(tr("No, Thanks"), QDialogButtonBox::RejectRole);
    auto* later = buttons->addButton(tr("Remind Me Later"), QDialogButtonBox::ResetRole);
    auto* review = buttons->addButton(tr("Write a Review"), QDialogButtonBox::AcceptRole);
    review->setDefault(true);
    // The answers hang on each button's clicked signal, not on the box's accepted or rejected. The
    // button with RejectRole therefore reports 0 and does not pass through reject(), which would
    // report -1.
    const struct {
        QPushButton* button;
        int tag;
    } answers[] = {{later, -1}, {never, 0}, {review, 1}};
    for (const auto& answer : answers) {
        answer.button->setProperty("tag", answer.tag);
        connect(answer.button, &QPushButton::clicked, this, [this, tag = answer.tag] {
            // Tested at click time, so the callback may be set or replaced after construction.
            if (buttonGotClicked)
                buttonGotClicked(tag);
        });
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 16);
    layout->setSpacing(16);
    layout->addLayout(top, 1);
    layout->addWidget(buttons);
    setMinimumWidth(460);
}

void BWReviewRequestDialog::showRequest(const QString& title, const QString& message)
{
    m_title->setText(title);
    m_message->setText(message);
    // The size has to follow the new texts before the centre is worked out from it.
    adjustSize();
    // With an available area of 1920 x 1040 at the origin and a dialog of 460 x 200, the centres
    // (959, 519) and (229, 99) put the corner at (730, 420).
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    show();
    raise();
    activateWindow();
}

void BWReviewRequestDialog::orderOut()
{
    hide();
}

// Escape or closing the window means "later".
void BWReviewRequestDialog::reject()
{
    // QDialog::reject is bypassed: with a callback set the window stays up until the receiver
    // hides it, and Qt ignores a close event that leaves it visible.
    if (buttonGotClicked)
        buttonGotClicked(-1);
    else
        hide();
}
