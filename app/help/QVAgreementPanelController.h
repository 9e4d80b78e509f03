#pragma once
// The user agreement: an app-modal panel over the resource "Agreement" that the user saves, agrees
// to or declines. The launch sequence shows it while the accepted version is 7 or lower and records
// the accepted version; declining (or a missing agreement) ends the program before the store opens.

#include <QtWidgets/QDialog>

class QPushButton;
class RichTextBrowser;

class QVAgreementPanelController : public QDialog {
    Q_OBJECT
public:
    // Shows the agreement app-modally. True when the user agreed; false when the user declined or
    // the agreement could not be read (after saying so): the caller then quits.
    static bool showAgreementPanel();

    // The panel with the agreement loaded; false from loaded() when the resource is missing.
    QVAgreementPanelController();
    bool loaded() const { return m_loaded; }
    RichTextBrowser* textView() const { return m_textView; }
    QPushButton* agreeButton() const { return m_agree; }
    QPushButton* declineButton() const { return m_decline; }
    QPushButton* saveButton() const { return m_save; }

    // Writes the agreement as an HTML file; false (after a warning) when it could not be written.
    bool saveToPath(const QString& path);

public slots:
    void doAgree();
    void doDecline();
    // Asks for a file name, then saves there; the panel stays open.
    void doSave();

private:
    RichTextBrowser* m_textView;
    QPushButton* m_agree;
    QPushButton* m_decline;
    QPushButton* m_save;
    QString m_html;
    bool m_loaded = false;
};
