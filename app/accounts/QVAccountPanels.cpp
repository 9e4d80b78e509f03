/*
 * Runs two shared modal dialogs that resolve a mismatch between stored credentials and account
 * records. Each static run function fetches its one dialog, refills it through prepare() and
 * blocks in exec() until the dialog is closed. The button handlers do the real work through the
 * app:: functions before they close the dialog, so the dialog's result code is not used. Because
 * the dialogs live on between runs, prepare() has to replace everything the previous run left
 * behind.
 */
#include "app/accounts/QVAccountPanels.h"

#include "app/accounts/AccountReconciliation.h"
#include "app/accounts/CredentialFields.h"
#include "app/accounts/ProblemBanner.h"
#include "platform/Log.h"
#include "store/credentials/QVAccountManager.h"

#include <QtCore/QPointer>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyle>
#include <QtWidgets/QVBoxLayout>

namespace {

// Scales the label's own font, so the heading follows the application font: 10 pt becomes bold
// 11.5 pt.
QLabel* makeHeading(const QString& text, QWidget* parent)
{
    auto* heading = new QLabel(text, parent);
    QFont font = heading->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.15);
    heading->setFont(font);
    return heading;
}

QLabel* makeExplanation(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setWordWrap(true);
    // The text includes user names and account names, so plain text keeps any markup characters in
    // them visible as typed.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Subtracts half the window's size from the middle of the free screen area. With 1920 x 1040 free
// at the origin the middle is (959, 519); a 520 x 200 window has its own middle at (259, 99), so
// its corner goes to (700, 420).
void centreOnScreen(QWidget* window)
{
    // The size must be settled before centring, as prepare() may have set a longer or shorter
    // text.
    window->adjustSize();
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (screen)
        window->move(screen->availableGeometry().center() - window->rect().center());
}

// Blocks the caller in a nested event loop until accept() or reject() ends it. Escape also ends it
// through reject(), and then neither button handler runs. The dialog is hidden, not destroyed,
// ready for the next run.
void runAppModally(QDialog* panel)
{
    centreOnScreen(panel);
    panel->raise();
    panel->activateWindow();
    panel->exec();
    panel->hide();
}

// Returns null, after logging, when no services are installed; callers have to test the result
// before they use the store.
app::AccountServices* services()
{
    app::AccountServices* current = app::AccountServices::current();
    if (!current)
        platform::logError(QStringLiteral("The account panels run without a store"));
    return current;
}

} // namespace

// Add-account panel

QVAddAccountWindowController::QVAddAccountWindowController()
    : m_explanation(makeExplanation(this)), m_nameField(new QLineEdit(this)),
      m_addButton(new QPushButton(tr("Add Account"), this)),
      m_deleteButton(new QPushButton(tr("Delete Credentials"), this))
{
    setWindowTitle(tr("Add Account"));
    setWindowModality(Qt::ApplicationModal);
    m_nameField->setPlaceholderText(tr("you@example.com"));
    m_nameField->setMinimumWidth(300);
    m_nameField->setAccessibleName(tr("PayPal e-mail address"));

    auto* icon = new QLabel(this);
    const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion, nullptr, this).pixmap(size, size));
    icon->setAlignment(Qt::AlignTop);

    auto* form = new QFormLayout;
    form->addRow(tr("PayPal e-mail address:"), m_nameField);

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(m_deleteButton, QDialogButtonBox::DestructiveRole);
    buttons->addButton(m_addButton, QDialogButtonBox::AcceptRole);
    // Enter triggers the adding button, never the destructive one.
    m_addButton->setDefault(true);
    connect(m_addButton, &QPushButton::clicked, this, &QVAddAccountWindowController::handleAdd);
    connect(m_deleteButton, &QPushButton::clicked, this, &QVAddAccountWindowController::handleDelete);

    auto* text = new QVBoxLayout;
    text->addWidget(makeHeading(tr("Credentials without an account"), this));
    text->addWidget(m_explanation);
    text->addSpacing(6);
    text->addLayout(form);
    auto* top = new QHBoxLayout;
    top->addWidget(icon);
    top->addSpacing(8);
    // The stretch factor gives the text column all the extra width, so the icon keeps its size.
    top->addLayout(text, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addSpacing(8);
    layout->addWidget(buttons);
    setMinimumWidth(520);
}

QVAddAccountWindowController* QVAddAccountWindowController::sharedController()
{
    // The dialog has no parent that owns it. Should it be destroyed anyway, the QPointer turns
    // null and the next call builds a new one instead of using a dangling pointer.
    static QPointer<QVAddAccountWindowController> instance;
    if (!instance)
        instance = new QVAddAccountWindowController;
    return instance;
}

void QVAddAccountWindowController::runAddAccountPanelForParentWindow(QWidget*, const QVariantMap& credentials)
{
    QVAddAccountWindowController* panel = sharedController();
    panel->prepare(credentials);
    runAppModally(panel);
}

void QVAddAccountWindowController::prepare(const QVariantMap& credentials)
{
    // Both handlers work on this copy, not on the caller's map.
    m_credentials = credentials;
    // A map without an account name gives an empty string, which also clears the previous run's
    // name and lets the placeholder show.
    m_nameField->setText(credentials.value(kQVAccountAccountnameKey).toString());
    const QString username = credentials.value(kQVAccountUsernameKey).toString();
    QString text = username.isEmpty()
        ? tr("Your keyring holds PayPal API credentials that belong to no account of this database.")
        : tr("Your keyring holds PayPal API credentials for the API user name “%1” that belong to no "
             "account of this database.")
              .arg(username);
    // The space is joined here so that translators need not keep a trailing blank in either
    // sentence.
    text += QLatin1Char(' ');
    text += tr("Add an account for them to download its transactions again, or delete the credentials from the "
               "keyring.");
    m_explanation->setText(text);
    m_nameField->setFocus();
}

QString QVAddAccountWindowController::accountName() const
{
    return m_nameField->text();
}

// Passes on the name as it stands in the field, which the user may have changed from the prefilled
// one. Without services nothing is added, and the panel still closes.
void QVAddAccountWindowController::handleAdd()
{
    if (app::AccountServices* current = services())
        app::addAccountForCredentials(*current, m_credentials, accountName());
    accept();
}

// Needs no account services, because only the credentials are removed and no account record is
// involved. The reject() merely closes the panel.
void QVAddAccountWindowController::handleDelete()
{
    app::deleteCredentials(m_credentials);
    reject();
}

// Add-credentials panel

QVAddCredentialsWindowController::QVAddCredentialsWindowController()
    : m_explanation(makeExplanation(this)), m_fields(new CredentialFields(false, this)), m_problem(new ProblemBanner(this)),
      m_addButton(new QPushButton(tr("Add Credentials"), this)),
      m_deleteButton(new QPushButton(tr("Delete Account"), this))
{
    setWindowTitle(tr("Add Credentials"));
    setWindowModality(Qt::ApplicationModal);

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(m_deleteButton, QDialogButtonBox::DestructiveRole);
    buttons->addButton(m_addButton, QDialogButtonBox::AcceptRole);
    m_addButton->setDefault(true);
    connect(m_addButton, &QPushButton::clicked, this, &QVAddCredentialsWindowController::handleAdd);
    connect(m_deleteButton, &QPushButton::clicked, this, &QVAddCredentialsWindowController::handleDelete);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(makeHeading(tr("Account without credentials"), this));
    layout->addWidget(m_explanation);
    layout->addSpacing(6);
    layout->addWidget(m_fields);
    layout->addWidget(m_problem);
    layout->addSpacing(8);
    layout->addWidget(buttons);
    setMinimumWidth(520);
}

QVAddCredentialsWindowController* QVAddCredentialsWindowController::sharedController()
{
    static QPointer<QVAddCredentialsWindowController> instance;
    if (!instance)
        instance = new QVAddCredentialsWindowController;
    return instance;
}

void QVAddCredentialsWindowController::runAddCredentialsPanelForParentWindow(QWidget*, const QString& uniqueID)
{
    QVAddCredentialsWindowController* panel = sharedController();
    panel->prepare(uniqueID);
    runAppModally(panel);
}

void QVAddCredentialsWindowController::prepare(const QString& uniqueID)
{
    // Starts a fresh map with the ID alone; credentials() adds the rest when it is asked.
    m_credentials = {{kQVAccountUniqueIDKey, uniqueID}};
    app::AccountServices* current = services();
    m_accountName = current ? app::accountNameCreatingAccount(*current, uniqueID) : QString();
    // The shared dialog would otherwise show the secrets and the problem of the account handled
    // before.
    m_fields->clear();
    m_problem->setProblem(QString());
    // The second argument of tr() is a note for translators and is not displayed.
    const QString name = m_accountName.isEmpty() ? tr("without a name") : tr("“%1”", "an account's name in quotation marks").arg(m_accountName);
    m_explanation->setText(tr("The account %1 has no PayPal API credentials in your keyring, so its transactions "
                              "cannot be downloaded. Enter its credentials, or delete the account.")
                               .arg(name));
    m_fields->usernameField()->setFocus();
}

// Merges three sources, later ones replacing equal keys: the map with the ID, the entered fields,
// then the account name. The name goes in last, so the fields cannot override it.
QVariantMap QVAddCredentialsWindowController::credentials() const
{
    QVariantMap credentials = m_credentials;
    const QVariantMap entered = m_fields->credentials();
    for (auto it = entered.begin(); it != entered.end(); ++it)
        credentials.insert(it.key(), it.value());
    credentials.insert(kQVAccountAccountnameKey, m_accountName);
    return credentials;
}

// Closes on success or when there are no services; a reported problem is shown in the banner and
// leaves the entered values in place for another try.
void QVAddCredentialsWindowController::handleAdd()
{
    app::AccountServices* current = services();
    if (!current) {
        reject();
        return;
    }
    const QString problem = app::addCredentialsForAccount(*current, credentials());
    if (!problem.isEmpty()) {
        // The panel stays open: nothing was stored anywhere.
        m_problem->setProblem(problem);
        return;
    }
    accept();
}

// Deletes by the ID that prepare() stored. Values typed into the fields are not used.
void QVAddCredentialsWindowController::handleDelete()
{
    if (app::AccountServices* current = services())
        app::deleteAccountWithUniqueID(*current, m_credentials.value(kQVAccountUniqueIDKey).toString());
    reject();
}
