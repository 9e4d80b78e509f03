/*
 * Turns clicks, typing and menu choices into calls on the filter view controller, which builds the
 * predicate. The constructor wires everything: a direction click goes straight through, typed text
 * waits for the debounce timer, and an emptied field or Enter calls flushSearch at once. The
 * controller's search string serves as the record of the text last filtered with, so flushSearch
 * can tell whether anything is new. Button and menu tags are positions in the title arrays and
 * must keep the numbering the controller's switch and comparisons use.
 */
#include "app/transactions/QVFilterBar.h"

#include "app/style/QVPalette.h"
#include "app/transactions/QVFilterViewController.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>
#include <QtGui/QPaintEvent>
#include <QtGui/QPainter>
#include <QtGui/QAction>
#include <QtGui/QActionGroup>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QStyle>
#include <QtWidgets/QToolButton>

namespace app::transactions {

// The controller is kept by reference, so it must outlive the bar. Construction sends nothing to
// it: the checked defaults, All and Search All, match its initial state.
QVFilterBar::QVFilterBar(QVFilterViewController& controller, QWidget* parent) : QWidget(parent), m_controller(controller)
{
    setObjectName(QStringLiteral("filterBar"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 6, 10, 7);
    layout->setSpacing(0);

    m_buttons = new QButtonGroup(this);
    m_buttons->setExclusive(true);
    // The titles are marked here for extraction and translated in the loop, so both places must
    // name the same context. The position is the tag: the third title, Outgoing, has tag 2, which
    // pressedButton takes as outgoing.
    const char* titles[] = {QT_TRANSLATE_NOOP("FilterBar", "All"), QT_TRANSLATE_NOOP("FilterBar", "Incoming"), QT_TRANSLATE_NOOP("FilterBar", "Outgoing"), QT_TRANSLATE_NOOP("FilterBar", "Neutral"),
                            QT_TRANSLATE_NOOP("FilterBar", "Bills")};
    for (int tag = 0; tag < 5; ++tag) {
        auto* b = new QToolButton(this);
        b->setText(QCoreApplication::translate("FilterBar", titles[tag]));
        b->setCheckable(true);
        b->setChecked(tag == 0);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setAutoRaise(false);
        b->setMinimumWidth(64);
        // A longer translation widens the bar, never gets cut: the search field gives way first.
        b->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
        // The chosen direction in the selection colour: a style's pressed shade barely shows on a dark theme.
        b->setStyleSheet(QStringLiteral("QToolButton:checked { background-color: palette(highlight); color: palette(highlighted-text);"
                                        " border: 1px solid palette(highlight); border-radius: 3px; padding: 2px 6px; }"));
        b->setObjectName(QStringLiteral("direction%1").arg(tag));
        m_buttons->addButton(b, tag);
        layout->addWidget(b);
    }
    // idClicked comes from user clicks, not from setChecked, so checking a button in code leaves
    // the filter as it was.
    connect(m_buttons, &QButtonGroup::idClicked, this, [this](int tag) { m_controller.pressedButton(tag); });
    layout->addStretch(1);

    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("searchField"));
    m_search->setClearButtonEnabled(true);
    m_search->setMinimumWidth(100);
    m_search->setMaximumWidth(340);
    m_menu = new QMenu(this);
    const char* categories[] = {QT_TRANSLATE_NOOP("FilterBar", "Search All"),     QT_TRANSLATE_NOOP("FilterBar", "Payer"),   QT_TRANSLATE_NOOP("FilterBar", "Receiver"),
                                QT_TRANSLATE_NOOP("FilterBar", "Address"),        QT_TRANSLATE_NOOP("FilterBar", "Transaction ID"), QT_TRANSLATE_NOOP("FilterBar", "Message"),
                                QT_TRANSLATE_NOOP("FilterBar", "Note"),           QT_TRANSLATE_NOOP("FilterBar", "Items")};
    // An action group is exclusive by default, which keeps one category checked at a time.
    auto* group = new QActionGroup(this);
    for (int tag = 0; tag < 8; ++tag) {
        QAction* a = m_menu->addAction(QCoreApplication::translate("FilterBar", categories[tag]));
        a->setCheckable(true);
        a->setChecked(tag == 0);
        // The tag travels in the action's data, so chooseCategory needs no lookup by the
        // translated text.
        a->setData(tag);
        group->addAction(a);
    }
    connect(m_menu, &QMenu::triggered, this, &QVFilterBar::chooseCategory);
    QAction* menuAction = m_search->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView), QLineEdit::LeadingPosition);
    menuAction->setToolTip(QCoreApplication::translate("FilterBar", "Search in"));
    connect(menuAction, &QAction::triggered, this, [this] {
        m_menu->popup(m_search->mapToGlobal(QPoint(0, m_search->height())));
    });
    m_search->setPlaceholderText(QCoreApplication::translate("FilterBar", categories[0]));
    layout->addWidget(m_search);

    m_debounce = new QTimer(this);
    m_debounce->setSingleShot(true);
    m_debounce->setInterval(kDebounceMilliseconds);
    connect(m_debounce, &QTimer::timeout, this, &QVFilterBar::flushSearch);
    // Each edit restarts the timer: keys at 0, 100 and 200 ms filter once, at 350 ms. textEdited
    // is silent for setText, so non-empty text set in code waits for flushSearch or Enter.
    connect(m_search, &QLineEdit::textEdited, this, [this] { m_debounce->start(); });
    // The clear button and Enter filter at once.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (text.isEmpty())
            flushSearch();
    });
    connect(m_search, &QLineEdit::returnPressed, this, &QVFilterBar::flushSearch);
}

void QVFilterBar::flushSearch()
{
    // Stopping the timer keeps a pending timeout from filtering again after Enter or the clear
    // button.
    m_debounce->stop();
    // Unchanged text would give the same predicate, so it is skipped. Empty text goes through even
    // when the controller's string is already empty.
    if (m_controller.searchString() == m_search->text() && !m_search->text().isEmpty())
        return;
    m_controller.setSearchString(m_search->text());
    m_controller.searchField();
}

// The text is handed over before the category because setSearchCategory generates the predicate at
// once; in the other order it would be built from the old text. A debounce still running then
// finds non-empty text unchanged and does nothing.
void QVFilterBar::chooseCategory(QAction* action)
{
    m_search->setPlaceholderText(action->text());
    m_controller.setSearchString(m_search->text());
    m_controller.setSearchCategory(action->data().toUInt());
}

void QVFilterBar::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    p.fillRect(event->rect(), style::namedColor(style::NamedColor::FilterViewBackground, palette()));
    p.setPen(style::namedColor(style::NamedColor::FilterViewBorder, palette()));
    // The border takes the lowest pixel row, height() - 1; a line at height() would fall outside
    // the widget.
    p.drawLine(0, height() - 1, width(), height() - 1);
}

} // namespace app::transactions
