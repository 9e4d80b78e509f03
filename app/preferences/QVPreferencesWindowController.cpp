/*
 * Builds the three panes once and then keeps their widgets in step with three sources: the user
 * defaults, the account editor and the updater settings. A change made in a widget goes straight
 * to its source, and the refresh methods read the source back into the widgets. Account edits pass
 * through the editor, which is told when an account is left: on a new selection, a pane click, a
 * switch to another window of the program, or closing. The tag of a toolbar action, the page index
 * in the stack and the stored pane number are one and the same number, so the order in which panes
 * are added matters.
 */
#include "app/preferences/QVPreferencesWindowController.h"

#include "app/accounts/AccountListView.h"
#include "app/accounts/CredentialFields.h"
#include "app/accounts/ProblemBanner.h"
#include "app/accounts/QVAccountListModel.h"
#include "app/accounts/QVAccountsEditor.h"
#include "app/help/QVCredentialsExplanationWindowController.h"
#include "app/preferences/PreferenceIcons.h"
#include "app/preferences/UpdaterSettings.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "store/delegate/QVAppNotifications.h"
#include "store/entities/QVPayPalAccount.h"

#include <QtCore/QLocale>
#include <QtCore/QPointer>
#include <QtCore/QPropertyAnimation>
#include <QtGui/QAction>
#include <QtGui/QActionGroup>
#include <QtGui/QCloseEvent>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QStyle>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace {

// Sizes the toolbar table and bounds every pane number taken from outside. The stack must receive
// exactly this many pages, in the order of the Pane values.
constexpr int kPaneCount = 3;
// Must equal the item data of the "Never" entry in the download combo box.
constexpr int kNeverAutoDownload = 2;
// The least size a pane is laid out at while it is shown.
constexpr const char* kPaneMinimumSize = "paneMinimumSize";

platform::UserDefaults& defaults()
{
    return platform::UserDefaults::standardUserDefaults();
}

// A check box that shows and writes a boolean user default.
QCheckBox* boundCheckBox(const QString& title, const QString& key, QWidget* parent)
{
    // The stored value is set before the signal is connected, so showing it does not write it
    // back.
    auto* box = new QCheckBox(title, parent);
    box->setChecked(defaults().boolForKey(key));
    // The box is also the context object, so the connection ends with it. The key is captured by
    // value because the caller's string may be a temporary.
    QObject::connect(box, &QCheckBox::toggled, box, [key](bool checked) {
        defaults().setBool(key, checked);
        defaults().synchronize();
    });
    return box;
}

// Makes a wrapped, slightly smaller note in the muted placeholder colour. Plain text format keeps
// characters such as < in a translation from being read as markup.
QLabel* noteLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 0.9);
    label->setFont(font);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

// Holds the one window. The QPointer turns null by itself when the window is deleted, which lets
// the caller delete it and then simply test for null.
QPointer<QVPreferencesWindowController>& sharedInstance()
{
    static QPointer<QVPreferencesWindowController> instance;
    return instance;
}

} // namespace

// Returns null, after logging, while no account services exist, so callers must check the result.
// Services are compared by address: the same object gives the same window with its state, another
// object replaces the window.
QVPreferencesWindowController* QVPreferencesWindowController::sharedPreferencesWindowController()
{
    app::AccountServices* services = app::AccountServices::current();
    if (!services) {
        platform::logError(QStringLiteral("The preferences window needs the application's services"));
        return nullptr;
    }
    // One window per process; made again only when the services it was made for were replaced.
    if (sharedInstance() && &sharedInstance()->m_services != services)
        delete sharedInstance();
    // Also reached right after the delete above, since the pointer has become null by then.
    if (!sharedInstance())
        sharedInstance() = new QVPreferencesWindowController(*services);
    return sharedInstance();
}

// The order matters here: the toolbar and panes must exist before showPane uses them, and the
// editor's signals are connected in buildAccountPane before the accounts are loaded at the end.
QVPreferencesWindowController::QVPreferencesWindowController(app::AccountServices& services, QWidget* parent)
    : QDialog(parent), m_services(services), m_editor(std::make_unique<QVAccountsEditor>(services))
{
    setWindowTitle(tr("Preferences"));
    setModal(false);
    setSizeGripEnabled(false);

    buildToolbar();
    m_generalView = buildGeneralPane();
    m_accountView = buildAccountPane();
    m_exampleDBAccountView = buildExampleDatabaseAccountPane();
    m_updatesView = buildUpdatePane();

    // Pages are added as General, Accounts, Update, so that index 1 is an account pane whichever
    // of the two is used.
    m_panes = new QStackedWidget(this);
    m_panes->addWidget(m_generalView);
    // Both account panes exist; the one for the open database is shown.
    const bool exampleDatabase = m_services.usesExampleDatabase();
    // The stack takes over the chosen pane. The other stays a direct child of the window outside
    // any layout, so it has to be hidden or it would be drawn over the rest. Its widgets still
    // exist, which lets showSelectedCredentials fill them without asking which database is open.
    m_panes->addWidget(exampleDatabase ? m_exampleDBAccountView : m_accountView);
    (exampleDatabase ? m_accountView : m_exampleDBAccountView)->hide();
    m_panes->addWidget(m_updatesView);

    auto* separator = new QFrame(this);
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Sunken);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolbar);
    layout->addWidget(separator);
    layout->addWidget(m_panes, 1);

    // The range is tested on the 64-bit value before it is narrowed: a stored 4294967297 would
    // become 1 as an int, but here it falls back to General, as do -1 and 3.
    const qint64 stored = defaults().integerForKey(kQVLastSelectedPreferencesPaneKey);
    showPane(stored >= 0 && stored < kPaneCount ? int(stored) : General, false);

    // The same rule as in autoDownloadModeChanged: mode 0 or 1 leaves the background box usable,
    // mode 2 disables it.
    const qint64 mode = defaults().integerForKey(kQVAutoTransactionDownloadModeKey);
    m_doesAutoDownload = mode != kNeverAutoDownload;
    m_onlyInBackground->setEnabled(m_doesAutoDownload);
    // The fields are filled after the load, so they start from what the editor holds, and are
    // disabled when it has no account selected.
    m_editor->reloadAccounts();
    showSelectedCredentials();
}

QVPreferencesWindowController::~QVPreferencesWindowController() = default;

// Adds one checkable action per pane. The group is exclusive, so checking one action unchecks the
// former one.
void QVPreferencesWindowController::buildToolbar()
{
    m_toolbar = new QToolBar(tr("Preferences"), this);
    m_toolbar->setObjectName(QStringLiteral("PreferencesToolbarIdentifier"));
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_toolbar->setIconSize(QSize(32, 32));
    m_toolbar->setMovable(false);
    m_toolbar->setFloatable(false);
    m_toolbar->setContextMenuPolicy(Qt::PreventContextMenu);
    m_paneActions = new QActionGroup(this);
    m_paneActions->setExclusive(true);
    // The identifier becomes the untranslated object name and the image is a name for
    // preferenceIcon; label and tool tip are translated when the toolbar is built.
    struct Item {
        const char* identifier;
        QString label;
        QString toolTip;
        const char* image;
    };
    const Item items[kPaneCount] = {
        {"PreferencesToolbarItemIdentifierGeneral", tr("General"), tr("Set General Preferences"), "PrefsGeneral"},
        {"PreferencesToolbarItemIdentifierAccounts", tr("Accounts"), tr("Manage PayPal Accounts and API Credentials"),
         "PrefsToken"},
        {"PreferencesToolbarItemIdentifierUpdates", tr("Update"), tr("Set Update Preferences"), "PrefsUpdate"},
    };
    for (int tag = 0; tag < kPaneCount; ++tag) {
        QAction* action = m_toolbar->addAction(app::preferenceIcon(QString::fromLatin1(items[tag].image)), items[tag].label);
        action->setObjectName(QString::fromLatin1(items[tag].identifier));
        action->setToolTip(items[tag].toolTip);
        action->setCheckable(true);
        action->setData(tag);
        m_paneActions->addAction(action);
        // triggered comes from a user's click and not from setChecked, so showPane can check an
        // action without starting this handler again.
        connect(action, &QAction::triggered, this, [this, tag] { toolbarIconClicked(tag); });
    }
}

// Works because the actions were added to the group in tag order. A number outside the range gives
// null.
QAction* QVPreferencesWindowController::paneAction(int pane) const
{
    const QList<QAction*> actions = m_paneActions->actions();
    return pane >= 0 && pane < actions.size() ? actions.at(pane) : nullptr;
}

// For Accounts this is the pane in use, the ordinary one or the one for the example database. The
// stack returns null for an index it does not have.
QWidget* QVPreferencesWindowController::paneView(int pane) const
{
    return m_panes->widget(pane);
}

int QVPreferencesWindowController::currentPane() const
{
    return m_panes->currentIndex();
}

// Each control here stores its choice at once; there is no OK button that would gather them.
QWidget* QVPreferencesWindowController::buildGeneralPane()
{
    auto* pane = new QWidget(this);
    m_downloadAtStartup = boundCheckBox(tr("Download new transactions when Quorvel starts"),
                                        QStringLiteral("doGetTransactionsAtStartup"), pane);
    // The item data, not the row or the text, is what gets stored, so entries can be moved or
    // reworded without changing the meaning of a saved setting.
    m_autoDownloadMode = new QComboBox(pane);
    m_autoDownloadMode->addItem(tr("Every 15 minutes"), 0);
    m_autoDownloadMode->addItem(tr("Every hour"), 1);
    m_autoDownloadMode->addItem(tr("Never"), 2);
    const qint64 mode = defaults().integerForKey(kQVAutoTransactionDownloadModeKey);
    // A stored mode that is not among the items gives index -1, which leaves the box without a
    // choice.
    m_autoDownloadMode->setCurrentIndex(m_autoDownloadMode->findData(int(mode)));
    // activated is sent for a user's choice only, so setting the index above neither stores a mode
    // nor restarts the timer.
    connect(m_autoDownloadMode, &QComboBox::activated, this, &QVPreferencesWindowController::autoDownloadModeChanged);
    m_onlyInBackground = boundCheckBox(tr("Only while Quorvel is not the active application"),
                                       kQVDoAutoDownloadOnlyInBackgroundKey, pane);
    m_showInternal = boundCheckBox(tr("Show internal transactions (authorizations, holds and similar records)"),
                                   kQVDoShowInternalTransactionsKey, pane);
    // Connected after boundCheckBox made its own connection, and slots run in that order: the
    // default already holds the new value when observers of the notification read it.
    connect(m_showInternal, &QCheckBox::toggled, this, [] {
        platform::NotificationCenter::defaultCenter().post(kQVPredicatesDidChangeNotification);
    });

    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->setFormAlignment(Qt::AlignHCenter | Qt::AlignTop);
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    form->addRow(tr("At start:"), m_downloadAtStartup);
    form->addRow(tr("Download automatically:"), m_autoDownloadMode);
    form->addRow(QString(), m_onlyInBackground);
    form->addItem(new QSpacerItem(0, 8));
    form->addRow(tr("Transaction list:"), m_showInternal);
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(24, 20, 24, 24);
    layout->addLayout(form);
    layout->addStretch(1);
    // Read by showPane when the pane is shown. The height of 0 sets no limit, so the height
    // follows from the contents.
    pane->setProperty(kPaneMinimumSize, QSize(560, 0));
    return pane;
}

// Wires list, fields and editor together. A selection goes from the list to the editor and on to
// the fields; typed text goes from the fields to the editor; reloads and reorders come back from
// the editor and restore the selection.
QWidget* QVPreferencesWindowController::buildAccountPane()
{
    auto* pane = new QWidget(this);
    m_accountModel = new QVAccountListModel(*m_editor, pane);
    m_accountsTable = new AccountListView(pane);
    m_accountsTable->setModel(m_accountModel);
    m_accountsTable->setAccessibleName(tr("Accounts"));
    m_accountsTable->setMinimumWidth(220);
    // Lets the editor refuse a change of row, for example while the edited account is not in
    // order.
    m_accountsTable->setShouldLeaveSelection([this] { return m_editor->shouldLeaveSelectedAccount(); });

    m_addButton = new QToolButton(pane);
    m_addButton->setIcon(app::preferenceIcon(QStringLiteral("AccountAdd")));
    m_addButton->setToolTip(tr("Add an account"));
    m_addButton->setAccessibleName(tr("Add Account"));
    m_removeButton = new QToolButton(pane);
    m_removeButton->setIcon(app::preferenceIcon(QStringLiteral("AccountRemove")));
    m_removeButton->setToolTip(tr("Delete the selected account"));
    m_removeButton->setAccessibleName(tr("Delete Account"));
    connect(m_addButton, &QToolButton::clicked, this, &QVPreferencesWindowController::addAccount);
    connect(m_removeButton, &QToolButton::clicked, this, &QVPreferencesWindowController::removeAccount);
    auto* listButtons = new QHBoxLayout;
    listButtons->setSpacing(2);
    listButtons->addWidget(m_addButton);
    listButtons->addWidget(m_removeButton);
    listButtons->addStretch(1);
    auto* listColumn = new QVBoxLayout;
    listColumn->addWidget(m_accountsTable, 1);
    listColumn->addLayout(listButtons);

    m_fields = new CredentialFields(true, pane);
    // Each edit reaches the editor as it is typed or set, so the editor and not the widgets holds
    // the current values.
    connect(m_fields, &CredentialFields::credentialEdited, this,
            [this](const QString& key, const QVariant& value) { m_editor->setSelectedCredentialValue(key, value); });
    connect(m_fields, &CredentialFields::accountNameEdited, this,
            [this](const QString& name) { m_editor->setSelectedAccountName(name); });
    m_helpButton = new QToolButton(pane);
    m_helpButton->setIcon(app::preferenceIcon(QStringLiteral("Help")));
    m_helpButton->setText(tr("Where do I find these?"));
    m_helpButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_helpButton->setAutoRaise(true);
    connect(m_helpButton, &QToolButton::clicked, this, &QVPreferencesWindowController::credentialsHelp);
    m_keychainBanner = new ProblemBanner(pane);
    // The banner follows the editor directly; showSelectedCredentials sets it as well, which
    // covers the state at the start.
    connect(m_editor.get(), &QVAccountsEditor::keychainProblemChanged, m_keychainBanner, &ProblemBanner::setProblem);

    auto* fieldColumn = new QVBoxLayout;
    fieldColumn->addWidget(m_fields);
    fieldColumn->addWidget(m_helpButton, 0, Qt::AlignLeft);
    fieldColumn->addWidget(noteLabel(tr("Quorvel keeps the API credentials in your desktop's keyring only. They are "
                                        "checked when you leave an account or close this window."),
                                     pane));
    fieldColumn->addStretch(1);

    auto* columns = new QHBoxLayout;
    columns->addLayout(listColumn);
    columns->addSpacing(12);
    columns->addLayout(fieldColumn, 1);
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->addWidget(m_keychainBanner);
    layout->addLayout(columns, 1);
    pane->setProperty(kPaneMinimumSize, QSize(760, 340));

    // The table must have its model by now, because setModel gives the view a new selection model
    // and a connection to the old one would be lost.
    connect(m_accountsTable->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        const int row = m_accountsTable->selectedRow();
        const auto& accounts = m_editor->accounts();
        // No selection, or a row beyond the accounts, is passed on as null. The fields are
        // refreshed afterwards because they show the editor's account, not the table's row.
        m_editor->selectionDidChange(row >= 0 && row < int(accounts.size()) ? accounts[size_t(row)] : nullptr);
        showSelectedCredentials();
    });
    // The list is read again (or reordered): the account being edited stays selected.
    auto reselect = [this] {
        // Without the blocker, putting the selection back would look like the user leaving an
        // account and would run the handler above in the middle of a reload.
        QSignalBlocker blocker(m_accountsTable->selectionModel());
        m_accountsTable->selectRow(m_editor->rowOfAccount(m_editor->previouslySelectedAccount()));
        // The view learns of selection changes through the same blocked signals, so it has to be
        // told to repaint.
        m_accountsTable->viewport()->update();
        // The handler that normally refreshes the buttons was blocked too.
        updateAccountButtons();
    };
    // After a reload the account may sit in another row: one that moved from row 0 to row 2 is
    // looked up by account and selected at 2.
    connect(m_editor.get(), &QVAccountsEditor::accountsChanged, this, reselect);
    connect(m_editor.get(), &QVAccountsEditor::accountsReordered, this, reselect);
    connect(m_editor.get(), &QVAccountsEditor::selectedCredentialsChanged, this,
            &QVPreferencesWindowController::showSelectedCredentials);
    return pane;
}

// Holds text only, with nothing to edit, and takes the Accounts page while the example database is
// open.
QWidget* QVPreferencesWindowController::buildExampleDatabaseAccountPane()
{
    auto* pane = new QWidget(this);
    auto* title = new QLabel(tr("The example database is open"), pane);
    QFont font = title->font();
    font.setBold(true);
    title->setFont(font);
    auto* text = new QLabel(tr("Its account has no credentials and cannot be changed. To enter your own PayPal "
                               "account, quit Quorvel and start it again: the welcome window then asks for it."),
                            pane);
    text->setWordWrap(true);
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->addWidget(title);
    layout->addWidget(text);
    layout->addStretch(1);
    pane->setProperty(kPaneMinimumSize, QSize(560, 160));
    return pane;
}

// The boxes use clicked instead of toggled: refreshUpdatePane calls setChecked, which sends
// toggled, and the settings would then be written merely by showing them.
QWidget* QVPreferencesWindowController::buildUpdatePane()
{
    auto* pane = new QWidget(this);
    m_checkForUpdates = new QCheckBox(tr("Check for new versions when Quorvel starts"), pane);
    m_downloadUpdates = new QCheckBox(tr("Download and install new versions without asking"), pane);
    m_systemInformation =
        new QCheckBox(tr("Include the system version and processor type when checking"), pane);
    m_lastCheck = new QLabel(pane);
    m_checkNow = new QPushButton(tr("Check Now"), pane);
    // Return in a field of another pane must not start a check.
    m_checkNow->setAutoDefault(false);
    // The refresh is needed because the download box is usable only while checking is on.
    connect(m_checkForUpdates, &QCheckBox::clicked, this, [this](bool checked) {
        app::UpdaterSettings::current().setChecksForUpdates(checked);
        refreshUpdatePane();
    });
    connect(m_downloadUpdates, &QCheckBox::clicked, this,
            [](bool checked) { app::UpdaterSettings::current().setDownloadsInBackground(checked); });
    connect(m_systemInformation, &QCheckBox::clicked, this,
            [](bool checked) { app::UpdaterSettings::current().setIncludesSystemInformation(checked); });
    connect(m_checkNow, &QPushButton::clicked, this, &QVPreferencesWindowController::checkForUpdates);

    auto* checkRow = new QHBoxLayout;
    checkRow->addWidget(m_lastCheck, 1);
    checkRow->addWidget(m_checkNow);
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(24, 20, 24, 24);
    layout->addWidget(m_checkForUpdates);
    auto* indented = new QHBoxLayout;
    indented->addSpacing(24);
    indented->addWidget(m_downloadUpdates);
    layout->addLayout(indented);
    layout->addWidget(m_systemInformation);
    layout->addWidget(noteLabel(tr("Quorvel installs only versions whose signature it can verify."), pane));
    layout->addSpacing(12);
    layout->addLayout(checkRow);
    layout->addStretch(1);
    pane->setProperty(kPaneMinimumSize, QSize(560, 0));
    refreshUpdatePane();
    return pane;
}

// Reads everything again from the updater settings, so it can be called at any time and as often
// as needed. It runs when the pane is built, when the window is shown and after each action that
// may change the state.
void QVPreferencesWindowController::refreshUpdatePane()
{
    app::UpdaterSettings& settings = app::UpdaterSettings::current();
    m_checkForUpdates->setChecked(settings.checksForUpdates());
    m_downloadUpdates->setChecked(settings.downloadsInBackground());
    m_downloadUpdates->setEnabled(settings.checksForUpdates());
    m_systemInformation->setChecked(settings.includesSystemInformation());
    // Empty when no check has been recorded, which is shown as "never".
    const std::optional<QDateTime> last = settings.lastCheckDate();
    m_lastCheck->setText(last ? tr("Last checked: %1").arg(QLocale().toString(last->toLocalTime(), QLocale::LongFormat))
                              : tr("Last checked: never"));
    // Button and tool tip depend on the same answer: the reason is given only while the button is
    // disabled.
    m_checkNow->setEnabled(settings.canCheckForUpdates());
    m_checkNow->setToolTip(settings.canCheckForUpdates() ? QString()
                                                         : tr("This installation of Quorvel cannot update itself."));
}

// Also serves a window that is already open but covered: show() then changes nothing, and the next
// two calls bring it forward. The update pane is refreshed because the last check may be newer
// than the widgets.
void QVPreferencesWindowController::showWindow()
{
    refreshUpdatePane();
    show();
    raise();
    activateWindow();
}

void QVPreferencesWindowController::showEvent(QShowEvent* event)
{
    // The same object is shown again after a close, so the flag left by windowWillClose has to be
    // cleared or changeEvent would stay silent from then on.
    m_closing = false;
    QDialog::showEvent(event);
}

// Switches the page and fits the window to it. Size policies and minimum sizes are set first, then
// the layout is recalculated, and only then is the size hint read; in another order the hint would
// still describe the former pane.
void QVPreferencesWindowController::showPane(int pane, bool animate)
{
    if (QAction* action = paneAction(pane))
        action->setChecked(true);
    // Taken before the layout is touched, since activating it can already resize the window.
    const QRect before = geometry();
    // Only the shown pane counts for the window's size.
    for (int i = 0; i < m_panes->count(); ++i) {
        QWidget* view = m_panes->widget(i);
        const bool shown = i == pane;
        // The stack's size hint covers all its pages, but an Ignored policy makes a page count as
        // nothing. Otherwise the 760 wide account pane would keep the General pane at that width
        // too.
        view->setSizePolicy(shown ? QSizePolicy::Preferred : QSizePolicy::Ignored,
                            shown ? QSizePolicy::Preferred : QSizePolicy::Ignored);
        view->setMinimumSize(shown ? view->property(kPaneMinimumSize).toSize() : QSize(0, 0));
    }
    m_panes->setCurrentIndex(pane);
    m_panes->updateGeometry();
    // Drops the cached sizes and lays out now, not at the next pass of the event loop, so that the
    // hint below is current.
    layout()->invalidate();
    layout()->activate();
    const QSize size = sizeHint().expandedTo(minimumSizeHint());
    // A hidden window has no place on screen to keep, so it only takes the size and the animation
    // is skipped.
    if (!isVisible()) {
        resize(size);
        return;
    }
    // The window keeps its horizontal centre and its top edge.
    QRect after(QPoint(before.center().x() - size.width() / 2, before.top()), size);
    // A window at x 100 that is 760 wide has its centre at 479; at a new width of 560 its left
    // edge becomes 479 - 280 = 199, while the top stays.
    if (animate) {
        auto* animation = new QPropertyAnimation(this, "geometry", this);
        animation->setDuration(150);
        animation->setStartValue(before);
        animation->setEndValue(after);
        // The animation deletes itself when it ends, and as a child of the window it also goes if
        // the window is deleted first.
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    } else {
        setGeometry(after);
    }
}

void QVPreferencesWindowController::toolbarIconClicked(int tag)
{
    // This is a public slot, so the tag may come from a caller other than the toolbar; a bad one
    // is ignored before it can be stored.
    if (tag < 0 || tag >= kPaneCount)
        return;
    defaults().setInteger(kQVLastSelectedPreferencesPaneKey, tag);
    defaults().synchronize();
    // The page changes first and the account is committed afterwards, so the commit cannot keep
    // the user on the old pane. It also runs on a click on the pane already shown.
    showPane(tag, true);
    commitSelection();
}

// Takes the row in the combo box and turns it into the stored mode through the item data.
void QVPreferencesWindowController::autoDownloadModeChanged(int index)
{
    const int mode = m_autoDownloadMode->itemData(index).toInt();
    defaults().setInteger(kQVAutoTransactionDownloadModeKey, mode);
    defaults().synchronize();
    // The call carries no mode, so the new one is stored before it.
    m_services.startAutoDownloadTimer();
    m_doesAutoDownload = mode != kNeverAutoDownload;
    m_onlyInBackground->setEnabled(m_doesAutoDownload);
}

// Hands the editor its own account as the new selection: the edit is dealt with as if the account
// had been left, though the row stays selected. The fields are then read again because the editor
// may have changed its values.
void QVPreferencesWindowController::commitSelection()
{
    m_editor->selectionDidChange(m_editor->previouslySelectedAccount());
    showSelectedCredentials();
}

// Copies the editor's state into the fields. The name needs only an account, the other fields need
// credentials as well, so an account without credentials in the editor can still be renamed.
// Absent credentials clear and disable the fields, whereas an empty map leaves them enabled.
void QVPreferencesWindowController::showSelectedCredentials()
{
    const auto& credentials = m_editor->selectedAccountCredentials();
    const auto account = m_editor->previouslySelectedAccount();
    m_fields->setCredentials(credentials.value_or(QVariantMap()));
    m_fields->setAccountName(account ? account->name() : QString());
    m_fields->accountNameField()->setEnabled(account != nullptr);
    // The casts give the list one element type, which the braces need because the fields are of
    // different classes.
    for (QWidget* field : {static_cast<QWidget*>(m_fields->usernameField()), static_cast<QWidget*>(m_fields->passwordField()),
                           static_cast<QWidget*>(m_fields->signatureField()), static_cast<QWidget*>(m_fields->sandboxBox())})
        field->setEnabled(credentials.has_value());
    m_keychainBanner->setProblem(m_editor->keychainProblem());
    updateAccountButtons();
}

void QVPreferencesWindowController::updateAccountButtons()
{
    // Without a selection there is nothing to remove.
    m_removeButton->setEnabled(m_accountsTable->selectedRow() >= 0);
}

// Null from the editor means that no account was made, and selection and focus stay as they are.
void QVPreferencesWindowController::addAccount()
{
    const auto account = m_editor->addAccount();
    if (!account)
        return;
    // Selecting the row runs the selection handler, which fills the fields and enables the name.
    // The focus has to come after it, since a disabled field cannot take the focus.
    m_accountsTable->selectRow(m_editor->rowOfAccount(account));
    m_fields->accountNameField()->setFocus();
    // With the whole name selected, typing replaces it.
    m_fields->accountNameField()->selectAll();
}

void QVPreferencesWindowController::removeAccount()
{
    const int row = m_accountsTable->selectedRow();
    const auto& accounts = m_editor->accounts();
    // The button is disabled without a selection, but the slot can be called in other ways; the
    // beep tells the user that nothing was removed.
    if (row < 0 || row >= int(accounts.size())) {
        QApplication::beep();
        return;
    }
    // Any other result leaves the list and its selection untouched.
    if (m_editor->removeAccount(accounts[size_t(row)]) != QVAccountsEditor::RemoveResult::Removed)
        return;
    // The neighbour takes the selection, as in any list.
    const int count = int(m_editor->accounts().size());
    // Of three accounts, removing row 2 leaves two and selects min(2, 1) = 1; removing row 0
    // selects the new row 0; removing the last one left gives -1, no selection.
    m_accountsTable->selectRow(count == 0 ? -1 : std::min(row, count - 1));
    // Called directly, because the row number can be the same as before and the fields must not
    // depend on a selection signal.
    showSelectedCredentials();
}

void QVPreferencesWindowController::checkForUpdates()
{
    app::UpdaterSettings& settings = app::UpdaterSettings::current();
    // Asked again here because the slot can be called while the button is disabled. The refresh
    // follows in either case.
    if (settings.canCheckForUpdates())
        settings.checkForUpdates();
    refreshUpdatePane();
}

void QVPreferencesWindowController::credentialsHelp()
{
    QVCredentialsExplanationWindowController::showExplanationWindow();
}

// False keeps the window open. Without an account there is nothing to validate, so the window may
// close.
bool QVPreferencesWindowController::windowShouldClose()
{
    if (m_editor->previouslySelectedAccount())
        return m_editor->validateCredentialsShowCancel(true);
    return true;
}

// The flag is set first: hiding the window also changes its activation, and changeEvent would
// otherwise commit the account once more during the close.
void QVPreferencesWindowController::windowWillClose()
{
    m_closing = true;
    m_editor->windowWillClose();
    showSelectedCredentials();
    // The explanation window belongs to this one's help button and is put away with it.
    QVCredentialsExplanationWindowController::orderOut();
}

// Asks first and cleans up second, so a refused close leaves the flag, the editor and the
// explanation window as they were.
void QVPreferencesWindowController::closeEvent(QCloseEvent* event)
{
    if (!windowShouldClose()) {
        event->ignore();
        return;
    }
    windowWillClose();
    // Not QDialog's handler: it would reject, which closes again.
    event->accept();
}

void QVPreferencesWindowController::reject()
{
    // Escape closes the window as its close button does.
    close();
}

// Commits the account when the window loses the focus to another window of the program. Nothing
// happens when the whole program goes to the background, as the application is then no longer
// active, nor while a modal window is up.
void QVPreferencesWindowController::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // Activation also changes when the window gains the focus, is hidden or is closing; none of
    // these counts as leaving it.
    if (event->type() != QEvent::ActivationChange || isActiveWindow() || !isVisible() || m_closing)
        return;
    // Another window of the program took over (an alert runs its own commit).
    if (QGuiApplication::applicationState() == Qt::ApplicationActive && !QApplication::activeModalWidget())
        commitSelection();
}
