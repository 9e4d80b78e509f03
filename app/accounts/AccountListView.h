#pragma once
// The account list of the preferences window. Before the user moves the selection to another
// account (a click or a navigation key), it asks whether the current account may be left.

#include <QtWidgets/QListView>

#include <functional>

class AccountListView : public QListView {
    Q_OBJECT
public:
    explicit AccountListView(QWidget* parent = nullptr);

    // Called before the user selects another row; false keeps the selection.
    void setShouldLeaveSelection(std::function<bool()> check) { m_shouldLeave = std::move(check); }
    int selectedRow() const;
    // Selects the row (or nothing for -1) as the program does: without asking.
    void selectRow(int row);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool mayMoveTo(const QModelIndex& target);

    std::function<bool()> m_shouldLeave;
};
