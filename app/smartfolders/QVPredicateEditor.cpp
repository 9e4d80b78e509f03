/*
 * Shows a list of predicate rows as popups and value editors and keeps the row data in step with
 * them. Each row's data lives beside its widgets: a change in a popup or editor is written to the
 * data by leftChanged or readEditors, and rows() reads the data, not the widgets. In the other
 * direction, rebuildRow creates the widgets and fillOperatorAndValue sets them from the data.
 * While that happens m_updating is set, so that the signals of half-filled widgets do not write
 * back into the row. rowsChanged is emitted once the data is complete.
 */
#include "app/smartfolders/QVPredicateEditor.h"

#include <QtCore/QDateTime>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <limits>

// One row's data and its widgets. The widgets belong to Qt through the container, so destroying
// this struct does not delete them. A kept condition, which has no template, uses keptLabel and
// leaves left, op and value null; other rows have a null keptLabel.
struct QVPredicateEditor::RowWidgets {
    QWidget* container = nullptr;
    QComboBox* left = nullptr;
    QComboBox* op = nullptr;
    QWidget* value = nullptr;
    QLabel* keptLabel = nullptr;
    QToolButton* remove = nullptr;
    QToolButton* add = nullptr;
    QVPredicateRow row;
};

namespace {

// Packs template and key path into one popup item's data. leftChanged splits it at the newline and
// ignores the change unless it gets exactly two parts, so neither part may contain a newline.
QString leftKey(const QString& identifier, const QString& keyPath)
{
    return identifier + QLatin1Char('\n') + keyPath;
}

QDate localDate(const store::Value& value)
{
    // The store counts microseconds and Qt milliseconds, hence the division by 1000. A value
    // without a timestamp gives today.
    const auto t = value.toTimestamp();
    return t ? QDateTime::fromMSecsSinceEpoch(t->microseconds / 1000).toLocalTime().date() : QDate::currentDate();
}

} // namespace

QVPredicateEditor::QVPredicateEditor(QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);

    m_header = new QWidget(this);
    auto* headerLayout = new QHBoxLayout(m_header);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    m_matchPopup = new QComboBox(m_header);
    m_matchPopup->addItem(tr("all"), true);
    m_matchPopup->addItem(tr("any"), false);
    headerLayout->addWidget(new QLabel(tr("Match"), m_header));
    headerLayout->addWidget(m_matchPopup);
    headerLayout->addWidget(new QLabel(tr("of the following conditions:"), m_header));
    headerLayout->addStretch(1);
    connect(m_matchPopup, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_updating)
            emit rowsChanged();
    });
    layout->addWidget(m_header);

    m_rowsLayout = new QVBoxLayout;
    m_rowsLayout->setSpacing(4);
    layout->addLayout(m_rowsLayout);
    layout->addStretch(1);
}

QVPredicateEditor::~QVPredicateEditor() = default;

void QVPredicateEditor::setRowTemplates(const QVPredicateRowTemplates& templates)
{
    // The rows are copied out first because setRows destroys the present widgets and builds new
    // ones, whose popups are filled from the new templates.
    const QVPredicateRows current = rows();
    m_templates = templates;
    setRows(current);
}

void QVPredicateEditor::setRows(const QVPredicateRows& rows)
{
    // Keeps the popups quiet during the rebuild, so that listeners hear one rowsChanged at the end
    // and not one for each step.
    m_updating = true;
    for (auto& row : m_rows)
        delete row->container;
    m_rows.clear();
    m_matchPopup->setCurrentIndex(rows.matchAll ? 0 : 1);
    for (const QVPredicateRow& row : rows.rows) {
        auto widgets = std::make_unique<RowWidgets>();
        widgets->row = row;
        // The row must be in m_rows before rebuildRow runs, which finds it by index.
        m_rows.push_back(std::move(widgets));
        rebuildRow(int(m_rows.size()) - 1);
    }
    m_updating = false;
    updateButtons();
    emit rowsChanged();
}

QVPredicateRows QVPredicateEditor::rows() const
{
    QVPredicateRows result;
    result.matchAll = m_matchPopup->currentData().toBool();
    for (const auto& row : m_rows)
        result.rows.append(row->row);
    return result;
}

void QVPredicateEditor::addRow(int after)
{
    auto widgets = std::make_unique<RowWidgets>();
    // A new row repeats the kind of the row it follows, as a start for a similar condition.
    const bool follows = after >= 0 && after < int(m_rows.size()) && !m_rows[size_t(after)]->row.isKept();
    // With no row to follow, or after a kept condition, an empty identifier is passed and
    // m_templates picks the row.
    widgets->row = m_templates.defaultRow(follows ? m_rows[size_t(after)]->row.templateIdentifier : QString());
    // Position -1, or one past the end, appends. With three rows, after = 0 inserts at index 1 and
    // after = 2 at index 3, the end.
    const int index = after < 0 || after >= int(m_rows.size()) ? int(m_rows.size()) : after + 1;
    m_rows.insert(m_rows.begin() + index, std::move(widgets));
    m_updating = true;
    rebuildRow(index);
    m_updating = false;
    updateButtons();
    emit rowsChanged();
}

void QVPredicateEditor::removeRow(int index)
{
    if (index < 0 || index >= int(m_rows.size()))
        return;
    // The click that leads here may come from a button inside this container, so its deletion
    // waits for the event loop. Hiding it and taking it out of the layout make it disappear at
    // once.
    m_rows[size_t(index)]->container->deleteLater();
    m_rows[size_t(index)]->container->hide();
    m_rowsLayout->removeWidget(m_rows[size_t(index)]->container);
    m_rows.erase(m_rows.begin() + index);
    updateButtons();
    emit rowsChanged();
}

QComboBox* QVPredicateEditor::leftPopup(int row) const
{
    return row >= 0 && row < int(m_rows.size()) ? m_rows[size_t(row)]->left : nullptr;
}

QComboBox* QVPredicateEditor::operatorPopup(int row) const
{
    return row >= 0 && row < int(m_rows.size()) ? m_rows[size_t(row)]->op : nullptr;
}

QWidget* QVPredicateEditor::valueEditor(int row) const
{
    return row >= 0 && row < int(m_rows.size()) ? m_rows[size_t(row)]->value : nullptr;
}

int QVPredicateEditor::rowHeight() const
{
    // The 4 matches the spacing of m_rowsLayout. Without rows, a temporary popup stands in for the
    // measurement.
    return m_rows.empty() ? QComboBox().sizeHint().height() + 4 : m_rows.front()->container->sizeHint().height() + 4;
}

// Turns a container back into its present row number. The signal handlers capture the container
// because row numbers shift when rows are inserted or removed. For a container no longer in the
// list the result is -1, which leftChanged, readEditors and removeRow ignore.
int QVPredicateEditor::indexOfRow(const QWidget* container) const
{
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i]->container == container)
            return int(i);
    return -1;
}

void QVPredicateEditor::rebuildRow(int index)
{
    RowWidgets& w = *m_rows[size_t(index)];
    const bool existed = w.container != nullptr;
    QWidget* container = new QWidget(this);
    auto* layout = new QHBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);

    if (w.row.isKept()) {
        w.left = nullptr;
        w.op = nullptr;
        w.value = nullptr;
        w.keptLabel = new QLabel(tr("Other condition: %1").arg(w.row.keptCondition->toString()), container);
        w.keptLabel->setToolTip(w.row.keptCondition->toString());
        w.keptLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
        w.keptLabel->setMinimumWidth(200);
        layout->addWidget(w.keptLabel, 1);
    } else {
        w.keptLabel = nullptr;
        w.left = new QComboBox(container);
        for (const QVPredicateRowTemplate& t : m_templates.templates())
            for (const QVRowItem& item : t.leftExpressions)
                w.left->addItem(item.title, leftKey(t.identifier, item.value));
        w.op = new QComboBox(container);
        layout->addWidget(w.left);
        layout->addWidget(w.op);
        // Connected after the left popup has been filled, but the operator popup is still empty;
        // fillOperatorAndValue fills it with m_updating set.
        connect(w.left, &QComboBox::currentIndexChanged, this, [this, container] {
            if (!m_updating)
                leftChanged(indexOfRow(container));
        });
        connect(w.op, &QComboBox::currentIndexChanged, this, [this, container] {
            if (!m_updating)
                readEditors(indexOfRow(container));
        });
    }

    w.remove = new QToolButton(container);
    w.remove->setText(QStringLiteral("−"));
    w.remove->setToolTip(tr("Remove this condition"));
    w.remove->setAutoRaise(false);
    w.add = new QToolButton(container);
    w.add->setText(QStringLiteral("+"));
    w.add->setToolTip(tr("Add a condition"));
    layout->addStretch(0);
    layout->addWidget(w.remove);
    layout->addWidget(w.add);
    connect(w.remove, &QToolButton::clicked, this, [this, container] { removeRow(indexOfRow(container)); });
    connect(w.add, &QToolButton::clicked, this, [this, container] { addRow(indexOfRow(container)); });

    if (existed) {
        m_rowsLayout->replaceWidget(w.container, container);
        w.container->hide();
        w.container->deleteLater();
    } else {
        m_rowsLayout->insertWidget(index, container);
    }
    w.container = container;
    if (!w.row.isKept())
        fillOperatorAndValue(index);
}

void QVPredicateEditor::fillOperatorAndValue(int index)
{
    RowWidgets& w = *m_rows[size_t(index)];
    const QVPredicateRowTemplate* t = m_templates.templateWithIdentifier(w.row.templateIdentifier);
    if (!t)
        return;
    // The old flag is restored at the end because this runs both inside a rebuild, where it must
    // stay set, and from leftChanged, where it was clear.
    const bool wasUpdating = m_updating;
    m_updating = true;
    const bool period = t->valueKind == QVRowValueKind::Period;
    // A period row stores the chosen period in its key path, so that path is not a left-hand
    // entry. The template's first left expression is selected instead, and the key path goes into
    // the value popup below.
    const QString leftValue = period ? t->leftExpressions.value(0).value : w.row.keyPath;
    w.left->setCurrentIndex(w.left->findData(leftKey(t->identifier, leftValue)));
    w.op->clear();
    for (store::ComparisonOperator op : t->operators)
        w.op->addItem(t->titleForOperator(op), int(op));
    w.op->setCurrentIndex(std::max(0, w.op->findData(int(w.row.op))));

    auto* layout = static_cast<QHBoxLayout*>(w.container->layout());
    if (w.value) {
        layout->removeWidget(w.value);
        w.value->deleteLater();
    }
    QWidget* editor = nullptr;
    QWidget* container = w.container;
    const auto changed = [this, container] {
        if (!m_updating)
            readEditors(indexOfRow(container));
    };
    switch (t->valueKind) {
    case QVRowValueKind::Number: {
        auto* spin = new QDoubleSpinBox(container);
        // The range is set before the value, because a spin box limits a value to its current
        // range and the default one ends at 99.99.
        spin->setRange(-1e12, 1e12);
        spin->setDecimals(2);
        spin->setValue(w.row.value.toDouble());
        spin->setMinimumWidth(120);
        connect(spin, &QDoubleSpinBox::valueChanged, this, changed);
        editor = spin;
        break;
    }
    case QVRowValueKind::Integer: {
        auto* spin = new QSpinBox(container);
        spin->setRange(0, std::numeric_limits<int>::max());
        spin->setGroupSeparatorShown(false);
        // Limits the stored 64-bit number before it is narrowed to int: -5 becomes 0, and
        // 3000000000 becomes 2147483647.
        spin->setValue(int(std::clamp<qint64>(w.row.value.toInt(), 0, std::numeric_limits<int>::max())));
        spin->setMinimumWidth(100);
        connect(spin, &QSpinBox::valueChanged, this, changed);
        editor = spin;
        break;
    }
    case QVRowValueKind::Date: {
        auto* date = new QDateEdit(localDate(w.row.value), container);
        date->setCalendarPopup(true);
        date->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
        date->setMinimumWidth(120);
        connect(date, &QDateEdit::dateChanged, this, changed);
        editor = date;
        break;
    }
    case QVRowValueKind::Text: {
        auto* line = new QLineEdit(w.row.value.toString(), container);
        line->setMinimumWidth(160);
        connect(line, &QLineEdit::textChanged, this, changed);
        editor = line;
        break;
    }
    case QVRowValueKind::Choice:
    case QVRowValueKind::Period: {
        auto* popup = new QComboBox(container);
        for (const QVRowItem& choice : t->choices)
            popup->addItem(choice.title, choice.value);
        const QString current = period ? w.row.keyPath : w.row.value.toString();
        if (popup->findData(current) < 0)
            popup->addItem(current, current); // a stored value the list does not offer stays choosable
        popup->setCurrentIndex(popup->findData(current));
        connect(popup, &QComboBox::currentIndexChanged, this, changed);
        editor = popup;
        break;
    }
    }
    w.value = editor;
    // Left popup and operator hold positions 0 and 1, so position 2 puts the editor before the
    // stretch and the two buttons. The old editor has already left the layout.
    layout->insertWidget(2, editor, 1);
    m_updating = wasUpdating;
}

void QVPredicateEditor::leftChanged(int index)
{
    if (index < 0)
        return;
    RowWidgets& w = *m_rows[size_t(index)];
    const QStringList key = w.left->currentData().toString().split(QLatin1Char('\n'));
    if (key.size() != 2)
        return;
    // Another template means another kind of value, so operator and value start again from its
    // default row and the editor is rebuilt. Within the same template, say from one date field to
    // another, only the key path changes and the user's operator and value stay.
    if (key[0] != w.row.templateIdentifier) {
        w.row = m_templates.defaultRow(key[0]);
        if (!key[1].isEmpty())
            w.row.keyPath = key[1];
        fillOperatorAndValue(index);
    } else if (!key[1].isEmpty()) {
        w.row.keyPath = key[1];
    }
    emit rowsChanged();
}

void QVPredicateEditor::readEditors(int index)
{
    if (index < 0)
        return;
    RowWidgets& w = *m_rows[size_t(index)];
    const QVPredicateRowTemplate* t = m_templates.templateWithIdentifier(w.row.templateIdentifier);
    if (!t || !w.value)
        return;
    w.row.op = store::ComparisonOperator(w.op->currentData().toInt());
    // The static casts rely on the editor being the widget fillOperatorAndValue made for the same
    // value kind. A new kind here needs a matching case there.
    switch (t->valueKind) {
    case QVRowValueKind::Number:
        w.row.value = static_cast<QDoubleSpinBox*>(w.value)->value();
        break;
    case QVRowValueKind::Integer:
        w.row.value = qint64(static_cast<QSpinBox*>(w.value)->value());
        break;
    case QVRowValueKind::Date:
        // Stores the start of the chosen day in local time, as microseconds; a time of day in the
        // earlier value is lost once the editors are read. In a UTC zone, 2 January 1970 gives
        // 86400000 ms and so 86400000000.
        w.row.value = store::Timestamp{static_cast<QDateEdit*>(w.value)->date().startOfDay().toMSecsSinceEpoch() * 1000};
        break;
    case QVRowValueKind::Text:
        w.row.value = static_cast<QLineEdit*>(w.value)->text();
        break;
    case QVRowValueKind::Choice:
        w.row.value = static_cast<QComboBox*>(w.value)->currentData().toString();
        break;
    case QVRowValueKind::Period:
        // The period goes back into the key path, where fillOperatorAndValue looks for it; the
        // row's value is left alone.
        w.row.keyPath = static_cast<QComboBox*>(w.value)->currentData().toString();
        break;
    }
    emit rowsChanged();
}

// Must run after each change in the number of rows. Going from one row to two enables the remove
// button on both, and going back to one disables it again.
void QVPredicateEditor::updateButtons()
{
    // The last row cannot be removed: an editor always shows at least one condition.
    for (auto& row : m_rows)
        row->remove->setEnabled(m_rows.size() > 1);
    m_header->setVisible(true);
}
