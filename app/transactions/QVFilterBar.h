#pragma once
// The filter bar above the transaction table: five exclusive direction buttons and a search field
// with a category menu. Typing is debounced; the bar drives a QVFilterViewController.

#include <QtWidgets/QWidget>

class QButtonGroup;
class QLineEdit;
class QTimer;
class QVFilterViewController;
class QMenu;
class QAction;

namespace app::transactions {

class QVFilterBar : public QWidget {
    Q_OBJECT
public:
    QVFilterBar(QVFilterViewController& controller, QWidget* parent = nullptr);

    QLineEdit* searchField() const { return m_search; }
    QButtonGroup* directionButtons() const { return m_buttons; }
    QMenu* searchMenu() const { return m_menu; }
    // How long typing waits before filtering.
    static constexpr int kDebounceMilliseconds = 150;
    // Filters now with the text typed so far (what the debounce timer does when it fires).
    void flushSearch();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void chooseCategory(QAction* action);

    QVFilterViewController& m_controller;
    QButtonGroup* m_buttons = nullptr;
    QLineEdit* m_search = nullptr;
    QMenu* m_menu = nullptr;
    QTimer* m_debounce = nullptr;
};

} // namespace app::transactions
