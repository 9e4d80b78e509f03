// A smart folder as a user opens it in the running program (its own assembly): a double-click on its
// row in the source list opens the editor for that folder; an account row opens nothing.
#include "app/QVAppDelegate.h"
#include "app/mainwindow/MainWindowController.h"
#include "app/mainwindow/QVMainWindow.h"
#include "app/smartfolders/QVSmartlistEditorWindowController.h"
#include "app/sourcelist/QVOutlineView.h"
#include "app/sourcelist/SourceListModel.h"
#include "store/entities/QVSmartFolder.h"
#include "tests/support/app/ProgramJourney.h"
#include "tests/support/store/GeneratedStore.h"

#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>


namespace {

// Takes row indexes from the source list's model, turns them into mouse events on the view, then
// looks for editors among the main window's children. The account row is tried first, while no
// editor is open, so the single editor found afterwards comes from the smart folder's row.
class SmartFolderJourney : public testsupport::ReturningUserJourneyTest {};

} // namespace

TEST_F(SmartFolderJourney, DoubleClickingASmartFolderOpensItsEditor)
{
    ASSERT_TRUE(m_journey->launch()) << m_journey->failure().toStdString();
    QApplication::processEvents();
    app::mainwindow::MainWindowController& controller = *m_journey->delegate().mainWindowController();
    auto* outline = controller.window()->outlineView();
    auto& sources = controller.sourceListModel();
    auto doubleClick = [&](const QModelIndex& index) {
        // visualRect depends on the scroll position, so a row out of sight must be scrolled in
        // first or the clicks would miss it.
        outline->scrollTo(index);
        const QPoint at = outline->visualRect(index).center();
        // Qt's item views accept a double-click only on the row pressed last and treat another as
        // a plain press, hence the single click first.
        QTest::mouseClick(outline->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(outline->viewport(), Qt::LeftButton, {}, at);
        QApplication::processEvents();
    };
    // Searches afresh at each call and finds hidden editors too, so visibility is checked
    // separately.
    auto openEditors = [&] { return controller.window()->findChildren<QVSmartlistEditorWindowController*>(); };

    doubleClick(sources.indexOfAccount(qv::testing::kGeneratedMainAccountID));
    EXPECT_TRUE(openEditors().isEmpty()); // an account row opens nothing

    const QModelIndex row = sources.indexOfSmartFolder(QStringLiteral("generated 2"));
    const auto folder = sources.smartFolderAt(row);
    ASSERT_TRUE(folder);
    doubleClick(row);
    auto editors = openEditors();
    // Stops the test before front() could be called on an empty list.
    ASSERT_EQ(editors.size(), 1);
    EXPECT_TRUE(editors.front()->isVisible());
    EXPECT_FALSE(editors.front()->isNewSmartGroup());
    EXPECT_EQ(editors.front()->nameField()->text(), folder->name());
    ASSERT_TRUE(editors.front()->smartFolder());
    EXPECT_EQ(editors.front()->smartFolder()->uniqueID(), QStringLiteral("generated 2"));
    // The editor is dismissed before the quit.
    editors.front()->cancelButtonAction();
    QApplication::processEvents();
    EXPECT_EQ(m_journey->quit(), 0);
}
