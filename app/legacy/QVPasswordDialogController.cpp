/*
 * Asks for a password in a single reusable modal dialog and returns the answer by value. A
 * question runs through prepare, exec and a read of the widgets, followed by a second prepare that
 * empties them. The outcome is carried by the quit flag and not by the result of exec(), so each
 * way of closing the dialog has to set that flag correctly.
 */
#include "app/legacy/QVPasswordDialogController.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtGui/QScreen>
#include <QtWidgets/QStyle>
#include <QtWidgets/QVBoxLayout>

QVPasswordDialogController& QVPasswordDialogController::runPasswordDialog()
{
    // A raw pointer that is never deleted, so no widget destructor runs during static destruction,
    // when the QApplication may already be gone.
    static QVPasswordDialogController* controller = new QVPasswordDialogController; // lives with the process
    controller->prepare();
    // The size has to be settled before the move, because the centring uses the dialog's
    // rectangle.
    controller->adjustSize();
    // Subtracts the dialog's own centre from that of the free screen area. For an area of 1920 by
    // 1080 at the origin and a dialog of 420 by 200, that is (959, 539) minus (209, 99), so the
    // top left corner goes to (750, 440).
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        controller->move(screen->availableGeometry().center() - controller->rect().center());
    controller->raise();
    controller->activateWindow();
    controller->exec();
    controller->hide();
    return *controller;
}

QVPasswordAnswer QVPasswordDialogController::askForPassword()
{
    QVPasswordDialogController& dialog = runPasswordDialog();
    // Copies all three values first, because prepare() on the next line resets the field, the
    // check box and the quit flag they are read from.
    QVPasswordAnswer answer{dialog.password(), dialog.doAddToKeychain(), dialog.quitChosen()};
    dialog.prepare(); // the passphrase does not stay in the widget
    return answer;
}

QVPasswordDialogController::QVPasswordDialogController()
{
    setWindowTitle(tr("Protected Database"));
    setWindowModality(Qt::ApplicationModal);

    // The labels, field and box are made without a parent; the dialog becomes their parent and
    // owner once their layouts are added to its top-level layout below.
    auto* icon = new QLabel;
    const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(QIcon::fromTheme(QStringLiteral("dialog-password"),
                                     style()->standardIcon(QStyle::SP_MessageBoxQuestion))
                        .pixmap(size, size));
    icon->setAlignment(Qt::AlignTop);

    auto* headline = new QLabel(tr("Quorvel's database is protected by a password."));
    QFont bold = headline->font();
    bold.setBold(true);
    headline->setFont(bold);
    auto* explanation = new QLabel(tr("Enter the password to open it. Quorvel then removes the encryption "
                                      "and keeps the database as a normal file."));
    explanation->setWordWrap(true);

    m_password = new QLineEdit;
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setPlaceholderText(tr("Password"));
    m_password->setAccessibleName(tr("Password"));
    m_addToKeychain = new QCheckBox(tr("Remember the password in the keyring"));

    auto* buttons = new QDialogButtonBox;
    m_ok = buttons->addButton(tr("OK"), QDialogButtonBox::AcceptRole);
    m_quitButton = buttons->addButton(tr("Quit"), QDialogButtonBox::RejectRole);
    // Makes Return in the password field act as OK. An empty password is not held back here, so
    // the caller may receive an empty string.
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &QVPasswordDialogController::ok);
    connect(m_quitButton, &QPushButton::clicked, this, &QVPasswordDialogController::quit);

    auto* text = new QVBoxLayout;
    text->addWidget(headline);
    text->addWidget(explanation);
    text->addSpacing(8);
    text->addWidget(m_password);
    text->addWidget(m_addToKeychain);
    auto* row = new QHBoxLayout;
    row->addWidget(icon);
    row->addSpacing(8);
    // The stretch factor gives extra width to the text column, while the icon keeps its size.
    row->addLayout(text, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addSpacing(8);
    layout->addWidget(buttons);
    setMinimumWidth(420);
}

QString QVPasswordDialogController::password() const
{
    return m_password->text();
}

bool QVPasswordDialogController::doAddToKeychain() const
{
    return m_addToKeychain->isChecked();
}

// Runs before and after each question; the quit flag is cleared too, so an earlier Quit does not
// carry over into the next answer.
void QVPasswordDialogController::prepare()
{
    m_password->clear();
    m_addToKeychain->setChecked(false);
    m_quit = false;
    m_password->setFocus();
}

void QVPasswordDialogController::ok()
{
    m_quit = false;
    accept();
}

void QVPasswordDialogController::quit()
{
    reject();
}

// The Quit button arrives here through quit(), and QDialog calls this virtual method itself for
// Escape and the close button. The flag is set before the base class ends the modal loop, so it is
// right when exec() returns.
void QVPasswordDialogController::reject()
{
    m_quit = true;
    QDialog::reject();
}
