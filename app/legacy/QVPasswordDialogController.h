#pragma once
// Asks for the passphrase of the legacy encrypted database: a small app-modal dialog with a hidden
// text field, an option to keep the passphrase in the keyring, and Quit or OK. Made once and reused.

#include "store/legacy/QVLegacyDatabase.h"

#include <QtWidgets/QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

class QVPasswordDialogController : public QDialog {
    Q_OBJECT
public:
    // The one dialog, shown centred and app-modal until OK or Quit; the text field starts empty.
    static QVPasswordDialogController& runPasswordDialog();
    // The dialog's answer as the legacy-database flow takes it.
    static QVPasswordAnswer askForPassword();

    QVPasswordDialogController();

    QString password() const;
    bool doAddToKeychain() const;
    // True when the dialog ended with Quit.
    bool quitChosen() const { return m_quit; }

    QLineEdit* passwordField() const { return m_password; }
    QCheckBox* addToKeychainBox() const { return m_addToKeychain; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* quitButton() const { return m_quitButton; }

    // Clears the field and the option for the next question.
    void prepare();

public slots:
    void ok();
    void quit();
    // Escape and closing the window count as Quit.
    void reject() override;

private:
    QLineEdit* m_password;
    QCheckBox* m_addToKeychain;
    QPushButton* m_ok;
    QPushButton* m_quitButton;
    bool m_quit = false;
};
