/*
 * Runs the smart-folder sheet from building its widgets to handing over the result. The
 * constructor creates the controls, gives the row editor its templates and then fills in the
 * folder held by the draft; beginSheetForParentWindow shows the sheet and returns at once. OK,
 * Cancel and closing the window all end in endSheet, which passes the values to the draft, saves,
 * closes the dialog and calls the opener's handler last. m_ended lets that happen only once.
 */
#include "app/smartfolders/QVSmartlistEditorWindowController.h"

#include "app/sheets/QVSheetServices.h"
#include "app/sheets/QVValidationLabel.h"
#include "app/smartfolders/QVAccountPredicateEditorRowTemplate.h"
#include "app/smartfolders/QVPredicateEditor.h"
#include "store/entities/QVPayPalAccount.h"

#include <QtCore/QTimer>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

QVSmartlistEditorWindowController::QVSmartlistEditorWindowController(const QString& uniqueID,
                                                                     store::ManagedObjectContext& context,
                                                                     QWidget* parent)
    : QDialog(parent)
    , m_context(context)
    , m_draft(std::make_unique<QVSmartFolderDraft>(uniqueID, context))
{
    setObjectName(QStringLiteral("SmartFolderEditor"));
    setWindowTitle(tr("Smart Folder"));
    m_isNewSmartGroup = m_draft->isNewSmartGroup();

    m_nameField = new QLineEdit(this);
    m_nameField->setMaxLength(200);
    auto* nameLayout = new QFormLayout;
    nameLayout->addRow(tr("Smart folder name:"), m_nameField);
    // updateControls uses the message label and the OK button, so the name must not be set before
    // both exist; prepare() does it at the end of the constructor.
    connect(m_nameField, &QLineEdit::textChanged, this, &QVSmartlistEditorWindowController::updateControls);

    // Made without a parent because the scroll area takes ownership in setWidget.
    m_predicateEditor = new QVPredicateEditor;
    m_scrollArea = new QScrollArea(this);
    m_scrollArea->setWidget(m_predicateEditor);
    m_scrollArea->setWidgetResizable(true);
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(m_predicateEditor, &QVPredicateEditor::rowsChanged, this,
            &QVSmartlistEditorWindowController::predicateEditorChanged);

    m_messageLabel = app::makeValidationLabel(this);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_okButton = buttons->button(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &QVSmartlistEditorWindowController::okButtonAction);
    connect(buttons, &QDialogButtonBox::rejected, this, &QVSmartlistEditorWindowController::cancelButtonAction);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(nameLayout);
    layout->addWidget(m_scrollArea, 1);
    layout->addWidget(m_messageLabel);
    layout->addWidget(buttons);
    setMinimumWidth(640);

    // Must come before prepare(), which uses the row templates to turn the stored predicate into
    // rows.
    addAccountRowTemplate();
    prepare();
}

QVSmartlistEditorWindowController::~QVSmartlistEditorWindowController() = default;

void QVSmartlistEditorWindowController::addAccountRowTemplate()
{
    QVPredicateRowTemplates templates;
    std::vector<std::shared_ptr<QVPayPalAccount>> accounts;
    // A failed fetch is not fatal: the list stays empty and the sheet still opens.
    if (auto fetched = m_context.fetch<QVPayPalAccount>(QVPayPalAccount::fetchRequestSorted(true)))
        accounts = fetched.value();
    const auto folder = m_draft->smartFolder();
    // The folder's own predicate is passed along with the accounts. When no template comes back,
    // the editor keeps the default ones.
    if (const auto accountTemplate = QVAccountPredicateEditorRowTemplate::templateWithAccounts(
            accounts, folder ? folder->predicate() : std::nullopt))
        templates.insertTemplate(*accountTemplate,
                                 QVAccountPredicateEditorRowTemplate::insertionPosition(templates.templates().size()));
    m_predicateEditor->setRowTemplates(templates);
}

void QVSmartlistEditorWindowController::prepare()
{
    const auto folder = m_draft->smartFolder();
    m_nameField->setText(folder ? folder->name() : QString());
    m_predicateEditor->setRows(m_predicateEditor->rowTemplates().rowsForPredicate(folder ? folder->predicate() : std::nullopt));
    // A folder without conditions would otherwise show an empty editor with no row to fill in.
    if (m_predicateEditor->numberOfRows() == 0)
        m_predicateEditor->addRow();
    // Called directly because setText emits no change signal when the text stays the same, as with
    // an empty name.
    updateControls();
}

void QVSmartlistEditorWindowController::beginSheetForParentWindow(QWidget* parent, CompletionHandler handler)
{
    m_handler = std::move(handler);
    // The flags are passed on because setParent without them would turn the dialog into a plain
    // child widget inside the parent.
    if (parent && parentWidget() != parent)
        setParent(parent, windowFlags());
    setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    // Sizes the sheet again shortly after it is shown. With this as the context object, the call
    // is dropped if the dialog is destroyed first.
    QTimer::singleShot(100, this, &QVSmartlistEditorWindowController::predicateEditorChanged);
    open();
    m_nameField->selectAll();
    m_nameField->setFocus();
}

// Null once the sheet has ended, since the draft then holds no folder; a handler has to find the
// folder in another way.
std::shared_ptr<QVSmartFolder> QVSmartlistEditorWindowController::smartFolder() const
{
    return m_draft ? m_draft->smartFolder() : nullptr;
}

// Both the check and the stored value use the trimmed text, so a name of spaces counts as empty.
QString QVSmartlistEditorWindowController::name() const
{
    return m_nameField->text().trimmed();
}

std::optional<store::Predicate> QVSmartlistEditorWindowController::predicate() const
{
    return m_predicateEditor->predicate();
}

void QVSmartlistEditorWindowController::predicateEditorChanged()
{
    // The sheet grows with its rows up to a screenful, then the rows scroll.
    const int rows = std::max(1, m_predicateEditor->numberOfRows());
    // Leaves room for one row more than there are. With a row height of 30, three rows want 4 * 30
    // + 8 = 128, while sixteen want 518 and are held at 480 with a scroll bar.
    const int wanted = (rows + 1) * m_predicateEditor->rowHeight() + 8;
    m_scrollArea->setMinimumHeight(std::min(wanted, 480));
    m_scrollArea->setVerticalScrollBarPolicy(wanted > 480 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    adjustSize();
}

void QVSmartlistEditorWindowController::updateControls()
{
    // The empty message doubles as the sign that the input is valid, so the label and the OK
    // button cannot disagree.
    const QString message = name().isEmpty() ? tr("Please give the smart folder a name.") : QString();
    app::setValidationMessage(m_messageLabel, message);
    m_okButton->setEnabled(message.isEmpty());
}

void QVSmartlistEditorWindowController::okButtonAction()
{
    // This method is public and can be called without a click, so the button's state is checked
    // again.
    if (!m_okButton->isEnabled())
        return;
    endSheet(1);
}

void QVSmartlistEditorWindowController::cancelButtonAction()
{
    endSheet(0);
}

void QVSmartlistEditorWindowController::endSheet(int returnCode)
{
    if (m_ended)
        return;
    // Set before the work starts, so that a second call made while saving or closing returns at
    // once.
    m_ended = true;
    predicateEditorChanged();
    m_draft->finish(returnCode == 1, name(), predicate());
    // Without services nothing is saved or reloaded here, but the sheet still closes and the
    // handler runs.
    if (QVSheetServices* services = QVSheetServices::current()) {
        services->save(); // a failed save is reported by the application's save
        services->reloadSourceList();
    }
    done(returnCode == 1 ? QDialog::Accepted : QDialog::Rejected);
    // Moving the handler into a local empties the member and keeps the function alive while it
    // runs, even if it deletes this dialog.
    if (auto handler = std::exchange(m_handler, {}))
        handler(returnCode);
}
