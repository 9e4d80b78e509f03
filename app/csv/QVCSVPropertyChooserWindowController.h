#pragma once
// The column chooser shown before every CSV export: an app-modal window around
// QVSaveCSVAccessoryViewController with OK and Cancel. One instance per process; the choices made
// in it stay for the next export of the same run, and OK stores them in the user defaults.

#include "app/csv/QVSaveCSVAccessoryViewController.h"

#include <QtWidgets/QDialog>

class QPushButton;

class QVCSVPropertyChooserWindowController : public QDialog {
    Q_OBJECT
public:
    // The single instance over the standard user defaults, made on first use.
    static QVCSVPropertyChooserWindowController& controller();
    // Centres the single window, prepares it with the list (the transactions the main window shows,
    // in its order) and runs it app-modally. True when the user pressed OK. The parent is not used:
    // the window is modal for the whole application.
    static bool runCSVPropertyChooserWindowForParentWindow(QWidget* parent, const QVCSVTransactionIDs& transactions);
    // The CSV text of the transactions with the single instance's columns.
    static QString csvFromTransactions(const QVCSVTransactionIDs& transactions);

    explicit QVCSVPropertyChooserWindowController(platform::UserDefaults& defaults, QWidget* parent = nullptr);
    ~QVCSVPropertyChooserWindowController() override;

    void prepareWithTransactions(const QVCSVTransactionIDs& transactions);
    // Runs this window app-modally (centred, in front); true after OK.
    bool runModal();

    QVSaveCSVAccessoryViewController* viewController() const { return m_viewController; }
    bool didClickOk() const { return m_didClickOk; }
    QPushButton* okButton() const { return m_okButton; }
    QPushButton* cancelButton() const { return m_cancelButton; }

public slots:
    void ok();
    void cancel();
    // Escape and the window's close button cancel.
    void reject() override;

private:
    QVSaveCSVAccessoryViewController* m_viewController;
    QPushButton* m_okButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    bool m_didClickOk = false;
};
