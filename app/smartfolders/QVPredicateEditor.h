#pragma once
// A row-based predicate editor: "Match all/any of the following conditions", then one row per
// condition with its left expression, operator and value editors and buttons to remove the row or
// add one after it. Rows come from templates (QVPredicateRowTemplates); a condition that no template
// reads shows as its text and is kept unchanged.

#include "app/smartfolders/QVPredicateRowTemplates.h"

#include <QtWidgets/QWidget>

#include <vector>

class QComboBox;
class QLabel;
class QToolButton;
class QVBoxLayout;

class QVPredicateEditor : public QWidget {
    Q_OBJECT

public:
    explicit QVPredicateEditor(QWidget* parent = nullptr);
    ~QVPredicateEditor() override;

    void setRowTemplates(const QVPredicateRowTemplates& templates);
    const QVPredicateRowTemplates& rowTemplates() const { return m_templates; }

    void setRows(const QVPredicateRows& rows);
    QVPredicateRows rows() const;
    int numberOfRows() const { return int(m_rows.size()); }
    // The stored form of the rows.
    store::Predicate predicate() const { return m_templates.predicateForRows(rows()); }

    // Adds a default row after the given one (-1: at the end).
    void addRow(int after = -1);
    void removeRow(int index);

    // The row's editors, for tests: left expression, operator, value (QDoubleSpinBox, QSpinBox,
    // QDateEdit, QLineEdit or QComboBox); null for a kept condition.
    QComboBox* leftPopup(int row) const;
    QComboBox* operatorPopup(int row) const;
    QWidget* valueEditor(int row) const;
    QComboBox* matchPopup() const { return m_matchPopup; }
    int rowHeight() const;

signals:
    void rowsChanged();

private:
    struct RowWidgets;
    void rebuildRow(int index);
    void fillOperatorAndValue(int index);
    void leftChanged(int index);
    void readEditors(int index);
    int indexOfRow(const QWidget* container) const;
    void updateButtons();

    QVPredicateRowTemplates m_templates;
    QComboBox* m_matchPopup = nullptr;
    QWidget* m_header = nullptr;
    QVBoxLayout* m_rowsLayout = nullptr;
    std::vector<std::unique_ptr<RowWidgets>> m_rows;
    bool m_updating = false;
};
