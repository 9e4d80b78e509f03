/*
 * Builds the main window's widget tree in one constructor, as three nested splitters, and attaches
 * no data or models to the views. The horizontal splitter holds the left column's own vertical
 * splitter and a right pane, where the filter bar sits above the notes splitter. Window geometry
 * and the three splitter states go to the user defaults in saveLayout and come back in
 * restoreLayout, which replaces the sizes set at construction. Closing does not end the window
 * here: closeEvent stores the layout, refuses the event and emits windowWillClose, so what follows
 * is up to the receiver.
 */
#include "app/mainwindow/QVMainWindow.h"

#include "app/cells/QVTwoLinesCellDelegate.h"
#include "app/commands/CommandCatalogue.h"
#include "app/commands/MainMenus.h"
#include "app/sourcelist/QVOutlineView.h"
#include "app/style/QVIcons.h"
#include "app/style/QVPalette.h"
#include "app/transactions/QVFilterBar.h"
#include "platform/UserDefaults.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QCloseEvent>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLayout>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QStatusBar>
#include <QtWidgets/QTableView>
#include <QtWidgets/QTextEdit>
#include <QtWidgets/QVBoxLayout>

namespace app::mainwindow {

namespace {

// Saved layouts are found again by these exact strings; changing one makes the window fall back to
// its built-in sizes for that part.
const QString kGeometryKey = QStringLiteral("NSWindow Frame MainWindow");
const QString kHorizontalKey = QStringLiteral("NSSplitView Subview Frames HorizontalSplitView");
const QString kVerticalKey = QStringLiteral("NSSplitView Subview Frames VerticalSplitView");
const QString kNotesKey = QStringLiteral("NSSplitView Subview Frames NotesSplitView");
// Rows of the quick-info pane at its default height.
constexpr int kQuickInfoRows = 6;

// Sets two roles because widgets fill themselves from different ones: item views paint their
// viewport with Base, plain widgets such as the notes pane use Window. Without auto-fill a plain
// QWidget would not paint its background at all.
void setBackground(QWidget* w, const QColor& color)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Base, color);
    p.setColor(QPalette::Window, color);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

} // namespace

QVMainWindow::QVMainWindow(QVFilterViewController& filterController, QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainWindow"));
    setWindowIcon(style::icon(style::IconName::Application));
    setMinimumSize(760, 460);
    resize(1180, 720);

    // Left: source list over quick info.
    m_vertical = new QSplitter(Qt::Vertical, this);
    m_vertical->setObjectName(QStringLiteral("VerticalSplitView"));
    m_outline = new sourcelist::QVOutlineView(m_vertical);
    m_outline->setObjectName(QStringLiteral("outlineView"));
    setBackground(m_outline, style::namedColor(style::NamedColor::SourceListBackground, palette()));
    m_quickInfo = new QTableView(m_vertical);
    m_quickInfo->setObjectName(QStringLiteral("quickInfoTableView"));
    m_quickInfo->horizontalHeader()->hide();
    m_quickInfo->verticalHeader()->hide();
    m_quickInfo->setShowGrid(false);
    m_quickInfo->setSelectionMode(QAbstractItemView::NoSelection);
    m_quickInfo->setFocusPolicy(Qt::NoFocus);
    m_quickInfo->setFrameShape(QFrame::NoFrame);
    m_quickInfo->setDragEnabled(true);
    m_quickInfo->setDragDropMode(QAbstractItemView::DragOnly);
    m_quickInfo->setContextMenuPolicy(Qt::CustomContextMenu);
    m_quickInfo->horizontalHeader()->setStretchLastSection(true);
    // Derived from the window font so that the pane's default height is a whole number of rows:
    // with a font 16 pixels high a row is 24, and six rows make 144.
    const int quickInfoRowHeight = QFontMetrics(font()).height() + 8;
    m_quickInfo->verticalHeader()->setDefaultSectionSize(quickInfoRowHeight);
    setBackground(m_quickInfo, style::namedColor(style::NamedColor::QuickInfoBackground, palette()));
    // A widget created with a splitter as parent is already in it; adding it again moves it to the
    // end, so these two calls fix the order. The stretch factors and sizes below go by that order:
    // index 0 is the source list, 1 quick info.
    m_vertical->addWidget(m_outline);
    m_vertical->addWidget(m_quickInfo);
    // Quick info starts with whole rows (one currency's sums and the next currency's total) and keeps
    // its height when the window grows: the source list takes the rest.
    m_vertical->setStretchFactor(0, 1);
    m_vertical->setStretchFactor(1, 0);
    m_vertical->setSizes({480, kQuickInfoRows * quickInfoRowHeight});

    // Right: filter bar, table, note.
    auto* right = new QWidget(this);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(0);
    m_filterBar = new transactions::QVFilterBar(filterController, right);
    rightLayout->addWidget(m_filterBar);

    m_notesSplit = new QSplitter(Qt::Vertical, right);
    m_notesSplit->setObjectName(QStringLiteral("NotesSplitView"));
    m_table = new QTableView(m_notesSplit);
    m_table->setObjectName(QStringLiteral("transactionsTableView"));
    m_table->setFrameShape(QFrame::NoFrame);
    m_table->setShowGrid(false);
    m_table->setAlternatingRowColors(true);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The view must not sort by itself on a header click. The header stays clickable and shows an
    // arrow, but the order of the rows is decided outside the view.
    m_table->setSortingEnabled(false);
    m_table->setWordWrap(false);
    m_table->setTextElideMode(Qt::ElideRight);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();
    // With fixed sections each row takes the default height set next, so the view need not measure
    // contents, which matters in a long list. The height comes from the two-line cell delegate and
    // must match what it paints.
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(cells::QVTwoLinesCellDelegate::rowHeight(font()));
    m_table->horizontalHeader()->setHighlightSections(false);
    m_table->horizontalHeader()->setSectionsMovable(true);
    m_table->horizontalHeader()->setSortIndicatorShown(true);
    // No arrow until the sort order is known (the header's default would mark the first column).
    m_table->horizontalHeader()->setSortIndicator(-1, Qt::DescendingOrder);
    m_table->horizontalHeader()->setSectionsClickable(true);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    auto* notesPane = new QWidget(m_notesSplit);
    notesPane->setObjectName(QStringLiteral("inspectorView"));
    setBackground(notesPane, style::namedColor(style::NamedColor::InspectorViewBackground, palette()));
    auto* notesLayout = new QVBoxLayout(notesPane);
    notesLayout->setContentsMargins(10, 6, 10, 8);
    notesLayout->setSpacing(4);
    m_notesTitle = new QLabel(QCoreApplication::translate("MainWindow", "Note"), notesPane);
    QFont titleFont = m_notesTitle->font();
    titleFont.setBold(true);
    m_notesTitle->setFont(titleFont);
    m_notes = new QTextEdit(notesPane);
    m_notes->setObjectName(QStringLiteral("userNotesTextView"));
    m_notes->setAcceptRichText(true);
    // Nothing is selected yet, so the editor starts locked and shows the placeholder; it has to be
    // unlocked before a note can be typed.
    m_notes->setReadOnly(true);
    m_notes->setPlaceholderText(QCoreApplication::translate("MainWindow", "Select a transaction to write a note about it."));
    notesLayout->addWidget(m_notesTitle);
    notesLayout->addWidget(m_notes);
    m_notesSplit->addWidget(m_table);
    m_notesSplit->addWidget(notesPane);
    m_notesSplit->setStretchFactor(0, 4);
    m_notesSplit->setStretchFactor(1, 1);
    // Splitter sizes work as proportions: if they do not add up to the height available, Qt scales
    // them, here keeping about four fifths for the table.
    m_notesSplit->setSizes({520, 130});
    rightLayout->addWidget(m_notesSplit, 1);

    m_horizontal = new QSplitter(Qt::Horizontal, this);
    m_horizontal->setObjectName(QStringLiteral("HorizontalSplitView"));
    m_horizontal->addWidget(m_vertical);
    m_horizontal->addWidget(right);
    m_horizontal->setStretchFactor(0, 0);
    m_horizontal->setStretchFactor(1, 1);
    m_horizontal->setSizes({250, 930});
    // Neither column can be dragged down to nothing. The vertical and notes splitters keep Qt's
    // default, so their panes can be collapsed.
    m_horizontal->setChildrenCollapsible(false);

    // Below the content and across the window's whole width: the failed downloads, one message a
    // line, wrapped as often as the width needs so that the account and the reason stay readable.
    auto* content = new QWidget(this);
    content->setObjectName(QStringLiteral("contentView"));
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(0);
    contentLayout->addWidget(m_horizontal, 1);
    m_downloadFailureText = new QLabel(content);
    m_downloadFailureText->setObjectName(QStringLiteral("downloadFailureTextField"));
    m_downloadFailureText->setTextFormat(Qt::PlainText);
    // A word wider than the window (an address without end) must not widen the window.
    m_downloadFailureText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_downloadFailureText->setWordWrap(true);
    m_downloadFailureText->setContentsMargins(8, 4, 8, 4);
    contentLayout->addWidget(m_downloadFailureText);
    setCentralWidget(content);

    // The progress line, at the bottom left below the source list.
    m_progressText = new QLabel(this);
    m_progressText->setObjectName(QStringLiteral("progressTextField"));
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("progressIndicator"));
    m_progress->setMaximumWidth(180);
    m_progress->setMaximumHeight(14);
    m_progress->setTextVisible(false);
    // The bar counts in thousandths, so a quarter done is the value 250.
    m_progress->setRange(0, 1000);
    m_progressSpacer = new QWidget(this);
    m_progressSpacer->setObjectName(QStringLiteral("progressSpacer"));
    // The status bar places widgets from left to right in the order they are added, so the empty
    // spacer has to come first: its width, set in setProgressLineOffset, pushes the bar and text
    // to the right.
    statusBar()->addWidget(m_progressSpacer);
    statusBar()->addWidget(m_progress);
    statusBar()->addWidget(m_progressText, 1);
    statusBar()->setSizeGripEnabled(true);
    // Hidden explicitly, so showing the window does not bring them up; each stays away until it is
    // shown by a call of its own.
    m_progress->hide();
    m_progressText->hide();
    m_downloadFailureText->hide();

    // The action getters below dereference this pointer without a check, so it has to be set
    // before the constructor returns. The window owns it as its parent.
    m_commands = new commands::CommandCatalogue(this);
}

QMenu* QVMainWindow::quorvelMenu() const
{
    return menuBar()->findChild<QMenu*>(QStringLiteral("Quorvel"));
}

QAction* QVMainWindow::quitAction() const
{
    return m_commands->action(commands::Command::Quit);
}

QAction* QVMainWindow::preferencesAction() const
{
    return m_commands->action(commands::Command::Preferences);
}

QAction* QVMainWindow::undoAction() const
{
    return m_commands->action(commands::Command::Undo);
}

QAction* QVMainWindow::redoAction() const
{
    return m_commands->action(commands::Command::Redo);
}

// The spacer takes what is left of x after the status bar's left margin and one layout spacing.
// With x = 250, a margin of 9 and a spacing of 6, it becomes 235 wide. An x smaller than those 15
// gives width 0, and a negative spacing counts as 0.
void QVMainWindow::setProgressLineOffset(int x)
{
    // The status bar's own left margin is part of the offset.
    const QLayout* layout = statusBar()->layout();
    const int margin = layout ? layout->contentsMargins().left() + std::max(0, layout->spacing()) : 0;
    m_progressSpacer->setFixedWidth(std::max(0, x - margin));
}

void QVMainWindow::removeDebugMenu()
{
    // actions() returns a copy of the list, so removing entries inside the loop is fine. Actions
    // without data read as 0, which is why the tag must not be 0. The action is taken out of the
    // bar but not deleted.
    for (QAction* a : menuBar()->actions())
        if (a->data().toInt() == commands::kDebugMenuTag)
            menuBar()->removeAction(a);
}

void QVMainWindow::saveLayout() const
{
    platform::UserDefaults& d = platform::UserDefaults::standardUserDefaults();
    d.setObject(kGeometryKey, saveGeometry());
    d.setObject(kHorizontalKey, m_horizontal->saveState());
    d.setObject(kVerticalKey, m_vertical->saveState());
    d.setObject(kNotesKey, m_notesSplit->saveState());
}

// Each part is restored on its own. An empty or unreadable value makes Qt's restore call return
// false and leaves that part as the constructor set it, as on a first start.
void QVMainWindow::restoreLayout()
{
    platform::UserDefaults& d = platform::UserDefaults::standardUserDefaults();
    const QByteArray geometry = d.objectForKey(kGeometryKey).toByteArray();
    if (!geometry.isEmpty() && restoreGeometry(geometry)) {
        // A frame saved for a screen that is gone: move the window where it can be seen.
        bool visible = false;
        // The frame is shrunk before the test, by 40 pixels at the left, right and bottom and 10
        // at the top, so a mere sliver on a screen does not count as visible. On a screen 1920
        // wide, a frame starting at x = 1900 is tested from 1940 and counts as lost.
        for (QScreen* screen : QGuiApplication::screens())
            visible = visible || screen->availableGeometry().intersects(frameGeometry().adjusted(40, 10, -40, -40));
        if (!visible && QGuiApplication::primaryScreen()) {
            const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
            // Shrink first, then move: rect() must already have the new size, or a window larger
            // than the screen would be centred by its old dimensions.
            resize(size().boundedTo(area.size()));
            move(area.center() - rect().center());
        }
    }
    // The splitters are restored even when the geometry was missing or refused.
    m_horizontal->restoreState(d.objectForKey(kHorizontalKey).toByteArray());
    m_vertical->restoreState(d.objectForKey(kVerticalKey).toByteArray());
    m_notesSplit->restoreState(d.objectForKey(kNotesKey).toByteArray());
}

void QVMainWindow::closeEvent(QCloseEvent* event)
{
    // The window stays until the quit sequence has decided: a cancelled quit leaves it usable.
    saveLayout();
    // Ignoring the event makes close() return false and keeps the window shown. It is done before
    // the signal, whose directly connected receivers run inside this call, after the layout has
    // been stored.
    event->ignore();
    emit windowWillClose();
}

} // namespace app::mainwindow
