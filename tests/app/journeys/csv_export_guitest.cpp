// A CSV export as a user makes one in the running program (its own assembly): a smart folder chosen
// in the source list, "Export" from the menu, the column chooser, the save panel; the file read back
// with the kit's CSV reader holds one row per listed transaction, and a second export of "only the
// not yet exported" ones holds none. The marks survive a quit and the next launch.
#include "app/QVAppDelegate.h"
#include "app/csv/QVCSVExport.h"
#include "app/csv/QVCSVPropertyChooserWindowController.h"
#include "app/csv/QVSaveCSVAccessoryViewController.h"
#include "app/mainwindow/MainWindowController.h"
#include "app/mainwindow/QVMainWindow.h"
#include "app/sourcelist/QVOutlineView.h"
#include "app/sourcelist/SourceListModel.h"
#include "kit_extras/csv/BWCSVParser.h"
#include "tests/support/app/ProgramJourney.h"
#include "tests/support/store/GeneratedStore.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtGui/QAction>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableView>

namespace {

constexpr int kPatienceMs = 60000; // guards against a hang only

class CsvExportJourney : public testsupport::ReturningUserJourneyTest {
protected:
    CsvExportJourney() : ReturningUserJourneyTest(60, false) {}
    void SetUp() override
    {
        ReturningUserJourneyTest::SetUp();
        m_csvPath = m_files.filePath(QStringLiteral("big payments.csv"));
    }

    int listedRows() { return m_journey->mainWindow().transactionsTableView()->model()->rowCount(); }

    void selectSmartFolder(const QString& uniqueID)
    {
        auto* outline = m_journey->mainWindow().outlineView();
        const QModelIndex index = m_journey->delegate().mainWindowController()->sourceListModel().indexOfSmartFolder(uniqueID);
        ASSERT_TRUE(index.isValid());
        outline->scrollTo(index);
        QTest::mouseClick(outline->viewport(), Qt::LeftButton, Qt::NoModifier, outline->visualRect(index).center());
        QApplication::processEvents();
    }

    // "Export" from the menu: the chooser (with "only not yet exported" as asked), then the save panel
    // with the file's name typed in. Returns the file's rows as the kit's CSV reader reads them.
    std::optional<QList<BWCSVRow>> exportThroughTheWindows(bool onlyNotYetExported)
    {
        QFile::remove(m_csvPath);
        QString separator;
        testsupport::whenModalShowsUp<QVCSVPropertyChooserWindowController>(
            [&separator, onlyNotYetExported](QVCSVPropertyChooserWindowController* chooser) {
                QCheckBox* only = chooser->viewController()->onlyUnexportedBox();
                if (only->isChecked() != onlyNotYetExported)
                    QTest::mouseClick(only, Qt::LeftButton, Qt::NoModifier, QPoint(8, only->height() / 2));
                separator = chooser->viewController()->makeExport()->csvValueSeparator();
                QTest::mouseClick(chooser->okButton(), Qt::LeftButton);
            });
        QAction* exportCommand = m_journey->action(QStringLiteral("exportCSVAction"));
        if (!exportCommand || !exportCommand->isEnabled()) {
            ADD_FAILURE() << "the export command is not there or not enabled";
            return std::nullopt;
        }
        exportCommand->trigger();
        auto* panel = m_journey->mainWindow().findChild<QFileDialog*>(QStringLiteral("csvSavePanel"));
        if (!panel || !QTest::qWaitForWindowExposed(panel)) {
            ADD_FAILURE() << "no save panel";
            return std::nullopt;
        }
        auto* name = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!name) {
            ADD_FAILURE() << "the save panel has no name field";
            return std::nullopt;
        }
        panel->setDirectory(m_files.path());
        testsupport::typeInto(name, QFileInfo(m_csvPath).fileName());
        QTest::keyClick(name, Qt::Key_Return);
        if (!QTest::qWaitFor([&] { return QFile::exists(m_csvPath); }, kPatienceMs)) {
            ADD_FAILURE() << "no file was written";
            return std::nullopt;
        }
        QFile file(m_csvPath);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        const QString text = QString::fromUtf8(file.readAll());
        // A file of the header alone holds no rows.
        if (!text.trimmed().contains(u'\n') && !text.trimmed().contains(u'\r'))
            return QList<BWCSVRow>();
        BWCSVParser reader(text, separator, true);
        auto rows = reader.arrayOfParsedRows();
        EXPECT_TRUE(reader.lastError().isEmpty()) << reader.lastError().toStdString();
        EXPECT_TRUE(rows) << text.left(400).toStdString();
        return rows;
    }

    QTemporaryDir m_files;
    QString m_csvPath;
};

} // namespace

TEST_F(CsvExportJourney, ASmartFolderExportsItsRowsThenNothingNotYetExportedRemainsAfterARelaunch)
{
    ASSERT_TRUE(m_journey->launch()) << m_journey->failure().toStdString();
    ASSERT_NO_FATAL_FAILURE(selectSmartFolder(QStringLiteral("generated 1"))); // "Big payments"
    const int listed = listedRows();
    ASSERT_GT(listed, 0);

    const auto first = exportThroughTheWindows(false);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->size(), listed);

    // The marks are kept: after a quit and a launch, the same folder has nothing left to export.
    EXPECT_EQ(m_journey->quit(), 0);
    ASSERT_TRUE(m_journey->launch()) << m_journey->failure().toStdString();
    ASSERT_NO_FATAL_FAILURE(selectSmartFolder(QStringLiteral("generated 1")));
    EXPECT_EQ(listedRows(), listed);
    const auto second = exportThroughTheWindows(true);
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->isEmpty()) << second->size() << " rows exported again";
    EXPECT_EQ(m_journey->quit(), 0);
}
