#pragma once
// The main window's widgets: the source list over quick info on the left; the filter bar, the
// transaction table and the note of the selected transaction on the right; the progress line at the
// bottom; the commands' actions (the command controller puts them into menus and the toolbar).
// Layout only: MainWindowController fills and drives it.

#include <QtWidgets/QMainWindow>

class QLabel;
class QProgressBar;
class QSplitter;
class QTableView;
class QTextEdit;
class QVFilterViewController;

namespace app::commands {
class CommandCatalogue;
}
namespace app::sourcelist {
class QVOutlineView;
}
namespace app::transactions {
class QVFilterBar;
}

namespace app::mainwindow {

class QVMainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit QVMainWindow(QVFilterViewController& filterController, QWidget* parent = nullptr);

    sourcelist::QVOutlineView* outlineView() const { return m_outline; }
    QTableView* quickInfoTableView() const { return m_quickInfo; }
    transactions::QVFilterBar* filterBar() const { return m_filterBar; }
    QTableView* transactionsTableView() const { return m_table; }
    QTextEdit* userNotesTextView() const { return m_notes; }
    QProgressBar* progressIndicator() const { return m_progress; }
    QLabel* progressTextField() const { return m_progressText; }
    // Beside the progress line: why the last download of an account failed.
    QLabel* downloadFailureTextField() const { return m_downloadFailureText; }
    QSplitter* horizontalSplitView() const { return m_horizontal; }
    QSplitter* verticalSplitView() const { return m_vertical; }
    QSplitter* notesSplitView() const { return m_notesSplit; }

    // One action per command, shared by the menu bar and the toolbar.
    commands::CommandCatalogue& commandCatalogue() const { return *m_commands; }
    // The program menu (object name "Quorvel") once the menus are installed; else null.
    QMenu* quorvelMenu() const;
    QAction* quitAction() const;
    QAction* preferencesAction() const;
    QAction* undoAction() const;
    QAction* redoAction() const;
    // Removes the debug menu (the menu with tag 999) from the menu bar.
    void removeDebugMenu();

    // The progress line starts this far from the window's left edge (below the list's column).
    void setProgressLineOffset(int x);

    // Window geometry and splitter positions, stored in the settings under the autosave names.
    void saveLayout() const;
    // Restores them; a geometry that lies on no present screen is centred on the primary one.
    void restoreLayout();

signals:
    // The user closed the window (the program quits shortly after).
    void windowWillClose();

protected:
    void closeEvent(QCloseEvent* event) override;

private:

    sourcelist::QVOutlineView* m_outline = nullptr;
    QTableView* m_quickInfo = nullptr;
    transactions::QVFilterBar* m_filterBar = nullptr;
    QTableView* m_table = nullptr;
    QTextEdit* m_notes = nullptr;
    QLabel* m_notesTitle = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_progressText = nullptr;
    QLabel* m_downloadFailureText = nullptr;
    QSplitter* m_horizontal = nullptr;
    QSplitter* m_vertical = nullptr;
    QSplitter* m_notesSplit = nullptr;
    QWidget* m_progressSpacer = nullptr;
    commands::CommandCatalogue* m_commands = nullptr;
};

} // namespace app::mainwindow
