/*
 * Keeps one chooser window for the whole process and lets exports go through it. The static run
 * call loads the transactions into that window and blocks until it is closed; the static CSV call
 * then asks the same view controller for the text, so it follows the columns as they stand there
 * at that moment. It can also be called without showing the window first.
 */
#include "app/csv/QVCSVPropertyChooserWindowController.h"

#include "platform/UserDefaults.h"

#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

QVCSVPropertyChooserWindowController& QVCSVPropertyChooserWindowController::controller()
{
    // Lives with the process, as the choices made in it must.
    static auto* instance = new QVCSVPropertyChooserWindowController(platform::UserDefaults::standardUserDefaults());
    return *instance;
}

bool QVCSVPropertyChooserWindowController::runCSVPropertyChooserWindowForParentWindow(
    QWidget*, const QVCSVTransactionIDs& transactions)
{
    QVCSVPropertyChooserWindowController& chooser = controller();
    chooser.prepareWithTransactions(transactions);
    return chooser.runModal();
}

QString QVCSVPropertyChooserWindowController::csvFromTransactions(const QVCSVTransactionIDs& transactions)
{
    return controller().viewController()->csvFromTransactions(transactions);
}

QVCSVPropertyChooserWindowController::QVCSVPropertyChooserWindowController(platform::UserDefaults& defaults,
                                                                           QWidget* parent)
    : QDialog(parent), m_viewController(new QVSaveCSVAccessoryViewController(defaults))
{
    setWindowTitle(tr("Export as CSV"));
    setWindowModality(Qt::ApplicationModal);
    setSizeGripEnabled(true);

    auto* buttons = new QDialogButtonBox;
    m_okButton = buttons->addButton(QDialogButtonBox::Ok);
    m_cancelButton = buttons->addButton(QDialogButtonBox::Cancel);
    m_okButton->setDefault(true);
    connect(m_okButton, &QPushButton::clicked, this, &QVCSVPropertyChooserWindowController::ok);
    connect(m_cancelButton, &QPushButton::clicked, this, &QVCSVPropertyChooserWindowController::cancel);

    auto* layout = new QVBoxLayout(this);
    // The window's layout makes the view controller a child of the dialog, which then deletes it;
    // it was created without a parent.
    layout->addWidget(m_viewController, 1);
    layout->addSpacing(4);
    layout->addWidget(buttons);
    resize(980, 700);
}

QVCSVPropertyChooserWindowController::~QVCSVPropertyChooserWindowController() = default;

void QVCSVPropertyChooserWindowController::prepareWithTransactions(const QVCSVTransactionIDs& transactions)
{
    m_viewController->prepareWithTransactions(transactions);
}

bool QVCSVPropertyChooserWindowController::runModal()
{
    // The window is reused, so an OK from an earlier run must not count for this one.
    m_didClickOk = false;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = geometry();
        // Shrink before centring, as moveCenter works with the current size: 980x700 becomes
        // 800x600 where only that much is available.
        frame.setSize(frame.size().boundedTo(screen->availableGeometry().size()));
        frame.moveCenter(screen->availableGeometry().center());
        setGeometry(frame);
    }
    raise();
    activateWindow();
    exec();
    hide();
    return m_didClickOk;
}

void QVCSVPropertyChooserWindowController::ok()
{
    m_viewController->saveValuesAsUserDefaults();
    m_didClickOk = true;
    accept();
}

void QVCSVPropertyChooserWindowController::cancel()
{
    m_didClickOk = false;
    // Calls the base class by name, because the virtual reject() leads back here and would recurse
    // without end.
    QDialog::reject();
}

void QVCSVPropertyChooserWindowController::reject()
{
    cancel();
}
