/*
 * Builds the column chooser and keeps its controls, the stored options and the preview in step.
 * m_choice holds the column lists and the prepared transactions, and the list models and the
 * preview draw on it. A change of columns, separator or item count ends in
 * recreatePreviewColumns(), while the only-unexported box goes through setExportOnlyUnexported().
 * Separator and item count are written to the user defaults at once, the rest through
 * saveValuesAsUserDefaults(). The widgets must exist before showStoredOptions() runs, and
 * m_showingOptions keeps that method's own changes from being stored as the user's.
 */
#include "app/csv/QVSaveCSVAccessoryViewController.h"

#include "platform/UserDefaults.h"

#include <QtCore/QLocale>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QTableView>
#include <QtWidgets/QTreeView>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace {

// Separator pop-up tags, as the user default "csvValueSeparatorTag" stores them.
constexpr int kCommaTag = 0;
constexpr int kTabTag = 1;
constexpr int kSemicolonTag = 2;

QLabel* heading(const QString& text)
{
    auto* label = new QLabel(text);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

QLabel* secondaryLabel(const QString& text)
{
    auto* label = new QLabel(text);
    label->setForegroundRole(QPalette::PlaceholderText);
    label->setWordWrap(true);
    return label;
}

} // namespace

// m_choice is declared ahead of the models in the class, so it is constructed before they are
// handed it; keep that order.
QVSaveCSVAccessoryViewController::QVSaveCSVAccessoryViewController(platform::UserDefaults& defaults, QWidget* parent)
    : QWidget(parent),
      m_choice(defaults),
      m_propertiesModel(new QVCSVColumnListModel(m_choice, QVCSVColumnListModel::Kind::Properties, this)),
      m_itemPropertiesModel(new QVCSVColumnListModel(m_choice, QVCSVColumnListModel::Kind::ItemProperties, this)),
      m_previewModel(new QVCSVPreviewModel(this))
{
    // Must come before the end of the constructor, where the loaded only-unexported choice is put
    // into the box and the preview.
    m_choice.loadFromUserDefaults();

    auto* columnsIntro = secondaryLabel(tr("Check the columns to export and drag them into the order of the file."));
    auto* tables = new QHBoxLayout;
    tables->setSpacing(12);
    tables->addWidget(makeColumnTable(m_propertiesModel, &m_propertiesTableView, tr("Transaction columns")), 3);
    tables->addWidget(makeColumnTable(m_itemPropertiesModel, &m_itemPropertiesTableView,
                                      tr("Item columns, repeated for each item")),
                      2);
    tables->addWidget(makeOptions(), 3);

    auto* top = new QWidget;
    auto* topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 6);
    topLayout->addWidget(heading(tr("Columns")));
    topLayout->addWidget(columnsIntro);
    topLayout->addLayout(tables, 1);

    m_previewTableView = new QTableView;
    m_previewTableView->setModel(m_previewModel);
    m_previewTableView->setAccessibleName(tr("Preview"));
    m_previewTableView->setAlternatingRowColors(true);
    m_previewTableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_previewTableView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_previewTableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_previewTableView->setWordWrap(false);
    m_previewTableView->setShowGrid(false);
    m_previewTableView->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Although hidden, the vertical header still governs the row heights set below.
    m_previewTableView->verticalHeader()->hide();
    // Fixed row heights: a view over 100,000 rows never measures them.
    m_previewTableView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_previewTableView->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    m_previewTableView->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_previewTableView->horizontalHeader()->setHighlightSections(false);

    m_previewCount = secondaryLabel(QString());
    // secondaryLabel() turns wrapping on; the count is to stay on one line beside its heading.
    m_previewCount->setWordWrap(false);
    m_previewCount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* previewHeading = new QHBoxLayout;
    previewHeading->addWidget(heading(tr("Preview")));
    previewHeading->addStretch(1);
    previewHeading->addWidget(m_previewCount);

    auto* bottom = new QWidget;
    auto* bottomLayout = new QVBoxLayout(bottom);
    bottomLayout->setContentsMargins(0, 6, 0, 0);
    bottomLayout->addLayout(previewHeading);
    bottomLayout->addWidget(m_previewTableView, 1);

    auto* splitter = new QSplitter(Qt::Vertical);
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(top);
    splitter->addWidget(bottom);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 1);

    // Widgets made without a parent above are adopted on the way up: the splitter takes top and
    // bottom, and this layout gives the splitter to the controller, which then deletes them with
    // itself.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);

    // Checking or moving a column in either table rebuilds the whole preview, since both lists
    // together decide its columns.
    connect(m_propertiesModel, &QVCSVColumnListModel::columnsChanged, this,
            &QVSaveCSVAccessoryViewController::recreatePreviewColumns);
    connect(m_itemPropertiesModel, &QVCSVColumnListModel::columnsChanged, this,
            &QVSaveCSVAccessoryViewController::recreatePreviewColumns);

    // Only now do the controls and the preview table exist that these two calls touch. The second
    // passes the loaded value through the setter so that box, preview model and count agree from
    // the start.
    showStoredOptions();
    setExportOnlyUnexported(m_choice.exportOnlyUnexported());
}

QVSaveCSVAccessoryViewController::~QVSaveCSVAccessoryViewController() = default;

// Returns the box with label and table for the layout, and hands the table itself back through
// view, so that the caller's member points at the tree and not at its container.
QWidget* QVSaveCSVAccessoryViewController::makeColumnTable(QVCSVColumnListModel* model, QTreeView** view,
                                                           const QString& title)
{
    auto* table = new QTreeView;
    table->setModel(model);
    table->setHeaderHidden(true);
    table->setRootIsDecorated(false);
    table->setUniformRowHeights(true);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setDragEnabled(true);
    table->setAcceptDrops(true);
    table->setDropIndicatorShown(true);
    // DragDrop, unlike InternalMove, does not limit drops to rows of this same view; what may be
    // dropped is left to the model.
    table->setDragDropMode(QAbstractItemView::DragDrop);
    table->setDefaultDropAction(Qt::MoveAction);
    // Drops go between rows; the view never clears the dragged row's values.
    table->setDragDropOverwriteMode(false);
    table->setAccessibleName(title);
    table->setMinimumHeight(160);
    *view = table;

    auto* label = new QLabel(title);
    label->setBuddy(table);
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(label);
    layout->addWidget(table, 1);
    return box;
}

QWidget* QVSaveCSVAccessoryViewController::makeOptions()
{
    m_separatorPopup = new QComboBox;
    m_separatorPopup->addItem(tr("Comma"), kCommaTag);
    m_separatorPopup->addItem(tr("Tab"), kTabTag);
    m_separatorPopup->addItem(tr("Semicolon"), kSemicolonTag);
    // Connected after the items are in: adding the first one moves the index from -1 to 0, which
    // would otherwise run separatorChanged(), store the comma over the user's choice and reach for
    // a preview table not yet made.
    connect(m_separatorPopup, &QComboBox::currentIndexChanged, this,
            &QVSaveCSVAccessoryViewController::separatorChanged);

    m_automaticItems = new QRadioButton(tr("As many as the largest order has"));
    m_fixedItems = new QRadioButton(tr("Fixed number:"));
    m_fixedItemCount = new QSpinBox;
    m_fixedItemCount->setRange(0, QVCSVExport::kMaxItemGroups);
    m_fixedItemCount->setAccessibleName(tr("Fixed number of items"));
    m_itemCountGroup = new QButtonGroup(this);
    m_itemCountGroup->addButton(m_automaticItems);
    m_itemCountGroup->addButton(m_fixedItems);
    // Switching from one radio button to the other toggles both, so the signal comes twice; acting
    // only on the checked one handles a switch once.
    connect(m_itemCountGroup, &QButtonGroup::buttonToggled, this,
            [this](QAbstractButton*, bool checked) {
                if (checked)
                    itemCountChoiceChanged();
            });
    connect(m_fixedItemCount, &QSpinBox::valueChanged, this, &QVSaveCSVAccessoryViewController::itemCountChoiceChanged);

    auto* fixedRow = new QHBoxLayout;
    fixedRow->setContentsMargins(0, 0, 0, 0);
    fixedRow->addWidget(m_fixedItems);
    fixedRow->addWidget(m_fixedItemCount);
    fixedRow->addStretch(1);
    auto* items = new QVBoxLayout;
    items->setContentsMargins(0, 0, 0, 0);
    items->setSpacing(4);
    items->addWidget(m_automaticItems);
    items->addLayout(fixedRow);

    m_onlyUnexported = new QCheckBox(tr("Only transactions not exported before"));
    // toggled, unlike clicked, also fires when code changes the box, so both ways end in the same
    // setter.
    connect(m_onlyUnexported, &QCheckBox::toggled, this, &QVSaveCSVAccessoryViewController::setExportOnlyUnexported);

    auto* form = new QFormLayout;
    form->setContentsMargins(0, 0, 0, 0);
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->addRow(tr("Separator:"), m_separatorPopup);
    form->addRow(tr("Item columns:"), items);
    form->addRow(QString(), m_onlyUnexported);

    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(12, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(new QLabel(tr("Options")));
    layout->addLayout(form);
    layout->addStretch(1);
    return box;
}

void QVSaveCSVAccessoryViewController::showStoredOptions()
{
    const platform::UserDefaults& defaults = m_choice.userDefaults();
    // The setters below emit their signals at once. Without this flag, with a fixed count of 5
    // stored, checking the fixed button in a new panel would run itemCountChoiceChanged() and
    // store the spin box's initial 0 before the 5 is read.
    m_showingOptions = true;
    const qint64 tag = defaults.integerForKey(kQVCSVValueSeparatorTagKey);
    // An unknown stored tag falls back to the comma: 7 becomes 0, while 1 and 2 stay as they are.
    const int index = m_separatorPopup->findData(int(tag == kTabTag || tag == kSemicolonTag ? tag : kCommaTag));
    m_separatorPopup->setCurrentIndex(std::max(index, 0));
    // True stands for the fixed number, false for the automatic count; the exclusive group
    // unchecks the other button.
    const bool fixed = defaults.boolForKey(kQVFixedAutomaticItemTagKey);
    (fixed ? m_fixedItems : m_automaticItems)->setChecked(true);
    // Clamped while still 64 bits wide, so the cast to int cannot cut a huge stored number:
    // 5,000,000,000 becomes the maximum and -3 becomes 0.
    m_fixedItemCount->setValue(int(std::clamp<qint64>(defaults.integerForKey(kQVFixedItemCountKey), 0,
                                                      QVCSVExport::kMaxItemGroups)));
    m_fixedItemCount->setEnabled(fixed);
    m_showingOptions = false;
}

// Stored as soon as the user picks it, so the choice stays even if the panel is then left without
// OK.
void QVSaveCSVAccessoryViewController::separatorChanged()
{
    if (m_showingOptions)
        return;
    m_choice.userDefaults().setInteger(kQVCSVValueSeparatorTagKey, m_separatorPopup->currentData().toInt());
    // The preview's cells are split at the separator: the writer must know the new one.
    recreatePreviewColumns();
}

void QVSaveCSVAccessoryViewController::itemCountChoiceChanged()
{
    const bool fixed = m_fixedItems->isChecked();
    // Set ahead of the check below, so the field follows the radio button also while stored
    // options are being shown.
    m_fixedItemCount->setEnabled(fixed);
    if (m_showingOptions)
        return;
    platform::UserDefaults& defaults = m_choice.userDefaults();
    // Both values are written on each change, so the number outlives a switch to automatic: 5
    // stays stored and is there again when the fixed number is chosen.
    defaults.setBool(kQVFixedAutomaticItemTagKey, fixed);
    defaults.setInteger(kQVFixedItemCountKey, m_fixedItemCount->value());
    recreatePreviewColumns();
}

// The order matters: the choice takes the list first, the models then reload from the merged
// columns, and the preview gets its transactions before its columns are rebuilt and measured.
void QVSaveCSVAccessoryViewController::prepareWithTransactions(QVCSVTransactionIDs transactions)
{
    m_choice.prepareWithTransactions(std::move(transactions));
    m_propertiesModel->reload();
    m_itemPropertiesModel->reload();
    // Reads the user defaults again, as they may have changed since the controls were last filled.
    showStoredOptions();
    // The parameter was moved from above, so the list is taken from its new owner.
    m_previewModel->setTransactions(m_choice.transactions());
    recreatePreviewColumns();
}

void QVSaveCSVAccessoryViewController::recreatePreviewColumns()
{
    // Comes first because the loop below reads the titles, column count and cells of the new
    // columns.
    m_previewModel->recreateColumns(m_choice);
    // Widths from the header texts and the first rows only (those are shown first anyway):
    // measuring every cell would compute every line of the list.
    const QFontMetrics headerMetrics = m_previewTableView->horizontalHeader()->fontMetrics();
    const QFontMetrics cellMetrics = m_previewTableView->fontMetrics();
    const int padding = 2 * headerMetrics.horizontalAdvance(QLatin1Char('M'));
    // A short list gives fewer samples: 3 rows measure 3, 100,000 rows measure 16.
    const int sampleRows = std::min(m_previewModel->rowCount(), kPreviewWidthSampleRows);
    for (int column = 0; column < m_previewModel->columnCount(); ++column) {
        int width = headerMetrics.horizontalAdvance(m_previewModel->columns()[size_t(column)].title);
        for (int row = 0; row < sampleRows; ++row) {
            const QString text = m_previewModel->data(m_previewModel->index(row, column), Qt::DisplayRole).toString();
            width = std::max(width, cellMetrics.horizontalAdvance(text));
        }
        // With a padding of 20, a widest text of 30 gives 50 and is raised to 64, 100 gives 120,
        // and 400 gives 420 and is cut to 320.
        m_previewTableView->setColumnWidth(column, std::clamp(width + padding, 64, 320));
    }
    // prepareWithTransactions() relies on this call to show the count of its new list.
    updatePreviewCount();
}

void QVSaveCSVAccessoryViewController::saveValuesAsUserDefaults()
{
    m_choice.saveValuesAsUserDefaults();
}

// A click arrives with the box already changed, so the branch is skipped. A call from code changes
// the box, which runs this method once more inside setChecked(); the outer call then repeats the
// last two steps with the same value.
void QVSaveCSVAccessoryViewController::setExportOnlyUnexported(bool on)
{
    m_choice.setExportOnlyUnexported(on);
    if (m_onlyUnexported->isChecked() != on)
        m_onlyUnexported->setChecked(on); // comes back here once with the same value
    m_previewModel->setExportOnlyUnexported(on);
    updatePreviewCount();
}

void QVSaveCSVAccessoryViewController::updatePreviewCount()
{
    const QLocale locale;
    const qsizetype shown = m_previewModel->rowCount();
    const qsizetype all = m_previewModel->preparedCount();
    // Two numbers appear only when they differ: 12 rows out of 40 prepared read "12 of 40", while
    // 40 of 40 read just "40".
    if (shown == all)
        m_previewCount->setText(tr("Transactions: %1").arg(locale.toString(shown)));
    else
        m_previewCount->setText(tr("Transactions: %1 of %2").arg(locale.toString(shown), locale.toString(all)));
}

QString QVSaveCSVAccessoryViewController::csvFromTransactions(const QVCSVTransactionIDs& transactions) const
{
    // The writer is made anew for each call, so it follows the current lists; it lives until the
    // end of this statement, and the text is returned by value.
    return m_choice.makeExport()->csvFromTransactions(transactions);
}
