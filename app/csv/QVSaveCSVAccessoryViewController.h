#pragma once
// The content of the column chooser: the transaction and item column tables (check boxes, drag to
// reorder), the separator, item-count and only-unexported choices, and a preview of the prepared
// transactions with exactly the enabled columns. The lists and their rules live in QVCSVColumnChoice.

#include "app/csv/QVCSVColumnChoice.h"
#include "app/csv/QVCSVColumnListModel.h"
#include "app/csv/QVCSVPreviewModel.h"

#include <QtWidgets/QWidget>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QRadioButton;
class QSpinBox;
class QTableView;
class QTreeView;

class QVSaveCSVAccessoryViewController : public QWidget {
    Q_OBJECT
public:
    // Loads the lists and the only-unexported choice from the user defaults (once per instance).
    explicit QVSaveCSVAccessoryViewController(platform::UserDefaults& defaults, QWidget* parent = nullptr);
    ~QVSaveCSVAccessoryViewController() override;

    // Merges the lists with the catalogue of the list's first transaction, keeps the list for the
    // preview, the automatic item count and the writer, and rebuilds the preview.
    void prepareWithTransactions(QVCSVTransactionIDs transactions);
    void recreatePreviewColumns();
    // OK stores the lists and the only-unexported choice.
    void saveValuesAsUserDefaults();
    void setExportOnlyUnexported(bool on);
    bool exportOnlyUnexported() const { return m_choice.exportOnlyUnexported(); }

    // A writer over the current lists and the prepared list.
    std::unique_ptr<QVCSVExport> makeExport() const { return m_choice.makeExport(); }
    // The whole CSV text of the transactions in memory (small lists; exports stream to a file).
    QString csvFromTransactions(const QVCSVTransactionIDs& transactions) const;

    QVCSVColumnChoice& choice() { return m_choice; }
    const QVCSVColumnChoice& choice() const { return m_choice; }
    const QVCSVColumnChoice::Entries& allProperties() const { return m_choice.allProperties(); }
    const QVCSVColumnChoice::Entries& allItemProperties() const { return m_choice.allItemProperties(); }
    const QVCSVTransactionIDs& transactions() const { return m_choice.transactions(); }

    // The preview's column widths fit the header and this many first rows.
    static constexpr int kPreviewWidthSampleRows = 16;

    // The controls, for tests and screenshots.
    QTreeView* propertiesTableView() const { return m_propertiesTableView; }
    QTreeView* itemPropertiesTableView() const { return m_itemPropertiesTableView; }
    QTableView* previewTableView() const { return m_previewTableView; }
    QVCSVColumnListModel* propertiesModel() const { return m_propertiesModel; }
    QVCSVColumnListModel* itemPropertiesModel() const { return m_itemPropertiesModel; }
    QVCSVPreviewModel* previewModel() const { return m_previewModel; }
    QComboBox* separatorPopup() const { return m_separatorPopup; }
    QRadioButton* automaticItemCountButton() const { return m_automaticItems; }
    QRadioButton* fixedItemCountButton() const { return m_fixedItems; }
    QSpinBox* fixedItemCountField() const { return m_fixedItemCount; }
    QCheckBox* onlyUnexportedBox() const { return m_onlyUnexported; }
    QLabel* previewCountLabel() const { return m_previewCount; }

private:
    QWidget* makeColumnTable(QVCSVColumnListModel* model, QTreeView** view, const QString& title);
    QWidget* makeOptions();
    // The pop-up and the item-count controls show the user defaults and write them directly.
    void showStoredOptions();
    void separatorChanged();
    void itemCountChoiceChanged();
    void updatePreviewCount();

    QVCSVColumnChoice m_choice;
    QVCSVColumnListModel* m_propertiesModel;
    QVCSVColumnListModel* m_itemPropertiesModel;
    QVCSVPreviewModel* m_previewModel;
    QTreeView* m_propertiesTableView = nullptr;
    QTreeView* m_itemPropertiesTableView = nullptr;
    QTableView* m_previewTableView = nullptr;
    QComboBox* m_separatorPopup = nullptr;
    QButtonGroup* m_itemCountGroup = nullptr;
    QRadioButton* m_automaticItems = nullptr;
    QRadioButton* m_fixedItems = nullptr;
    QSpinBox* m_fixedItemCount = nullptr;
    QCheckBox* m_onlyUnexported = nullptr;
    QLabel* m_previewCount = nullptr;
    bool m_showingOptions = false;
};
