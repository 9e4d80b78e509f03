#pragma once
// The download-range sheet: which time range of transactions the update command downloads, and
// whether only the selected accounts are updated. A window-modal dialog; the range rules live in
// QVDownloadRange.

#include "app/sheets/QVDownloadRange.h"

#include <QtWidgets/QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;

class QVRangeChooserWindowController : public QDialog {
    Q_OBJECT

public:
    using CompletionHandler = std::function<void(const QVDownloadRangeAnswer& answer)>;

    explicit QVRangeChooserWindowController(QWidget* parent = nullptr);

    // Shows the sheet on the parent window; the handler gets the answer once, when the sheet ends.
    void beginSheetForParentWindow(QWidget* parent, CompletionHandler handler);

    int currentTag() const;
    void selectTag(int tag);
    QString currentRangeDescription() const { return m_currentRangeDescription; }
    bool isRangeSelected() const { return m_isRangeSelected; }
    store::Timestamp startDate() const;
    store::Timestamp endDate() const;

    // The controls, for tests and screenshots.
    QComboBox* timeIntervalPopup() const { return m_timeIntervalPopup; }
    QDateEdit* startDateEdit() const { return m_startDateEdit; }
    QDateEdit* endDateEdit() const { return m_endDateEdit; }
    QCheckBox* selectedAccountsCheckBox() const { return m_selectedAccountsCheckBox; }
    QPushButton* okButton() const { return m_okButton; }
    QWidget* calendarView() const { return m_calendarView; }

    void handleOk();
    void handleCancel();
    // Escape and the window's close button cancel.
    void reject() override { handleCancel(); }

private:
    void timeIntervalPopupChanged();
    void updateViewWithTimeRangeTag(int tag);
    void updateCurrentRangeDescriptionWithTimeRangeTag(int tag);
    void finish(const QVDownloadRangeAnswer& answer);

    QComboBox* m_timeIntervalPopup = nullptr;
    QLabel* m_descriptionLabel = nullptr;
    QWidget* m_calendarView = nullptr;
    QDateEdit* m_startDateEdit = nullptr;
    QDateEdit* m_endDateEdit = nullptr;
    QCheckBox* m_selectedAccountsCheckBox = nullptr;
    QPushButton* m_okButton = nullptr;
    QString m_currentRangeDescription;
    bool m_isRangeSelected = true;
    bool m_finished = false;
    CompletionHandler m_handler;
};
