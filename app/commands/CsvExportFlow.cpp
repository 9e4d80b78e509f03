/*
 * Takes one CSV export from the choice of columns to the written file, each stage starting only
 * when the one before it was accepted. The chooser and the writer are functions in a struct, so a
 * caller can swap them; the save panel and the order of the stages are fixed here. The panel does
 * not block: exportCSV returns while it is open, and the rest runs from its finished signal and
 * then from a queued timer. The callbacks therefore hold copies of the list and the steps. The
 * default writer ignores the list it is given and asks the shared chooser for its exporter, so it
 * relies on that chooser having run first.
 */
#include "app/commands/CsvExportFlow.h"

#include "app/csv/QVCSVExport.h"
#include "app/csv/QVCSVPropertyChooserWindowController.h"
#include "kit/BWCustomizableAlert.h"
#include "platform/Log.h"
#include "store/preferences/QVPreferencesManager.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QProgressDialog>

#include <climits>

namespace app::commands {

namespace {

// Gives the free functions below a tr() that looks its texts up in the "Commands" context.
struct Texts {
    Q_DECLARE_TR_FUNCTIONS(Commands)
};

void presentWriteError(const QString& message)
{
    // Logged before the alert, so the message is on record while the alert still waits for an
    // answer.
    platform::logError(message);
    BWRunAlertPanel(Texts::tr("The CSV file could not be written."), QStringLiteral("%@"), Texts::tr("OK"),
                    QString(), QString(), message);
}

} // namespace

CsvExportSteps defaultCsvExportSteps()
{
    CsvExportSteps steps;
    steps.runChooser = [](QWidget* window, const TransactionList& list) {
        return QVCSVPropertyChooserWindowController::runCSVPropertyChooserWindowForParentWindow(window, list);
    };
    steps.writeFile = [](const QString& path, const TransactionList&) -> QString {
        // The chooser keeps the list it ran with and the columns, separator and counts chosen in it.
        const std::unique_ptr<QVCSVExport> exporter =
            QVCSVPropertyChooserWindowController::controller().viewController()->makeExport();
        // A long export shows its progress and can be stopped; a stopped one leaves no file.
        QProgressDialog progress(Texts::tr("Exporting transactions…"), Texts::tr("Stop"), 0, 0,
                                 QApplication::activeWindow());
        progress.setWindowModality(Qt::WindowModal);
        progress.setMinimumDuration(500);
        // Returning false from this callback is what asks the writer to stop. The dialog starts
        // with the range 0 to 0, Qt's busy indicator, until the first call here gives it a real
        // maximum.
        const QVCSVExportResult result = exporter->exportToFile(path, [&progress](qsizetype written, qsizetype total) {
            // The dialog counts in int, so larger counts are capped: 3,000,000,000 lines would
            // show as 2,147,483,647 rather than wrap to a negative number.
            progress.setMaximum(int(std::min<qsizetype>(total, INT_MAX)));
            progress.setValue(int(std::min<qsizetype>(written, INT_MAX)));
            return !progress.wasCanceled();
        });
        if (result.status != QVCSVExportResult::Status::Failed)
            return {};
        // An empty string means success to the caller, so a failure without a message needs a
        // general one to be noticed at all.
        return result.errorMessage.isEmpty() ? Texts::tr("The file could not be written.")
                                             : result.errorMessage;
    };
    return steps;
}

void exportCSV(QWidget* window, const TransactionList& list, const CsvExportSteps& steps)
{
    // The chooser is tested last, so it does not appear when a step is missing. Calling an empty
    // std::function would throw.
    if (!steps.runChooser || !steps.writeFile || !steps.runChooser(window, list))
        return;

    QVPreferencesManager& preferences = QVPreferencesManager::sharedQVPreferencesManager();
    auto* panel = new QFileDialog(window, Texts::tr("Export as CSV"));
    panel->setObjectName(QStringLiteral("csvSavePanel"));
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setAcceptMode(QFileDialog::AcceptSave);
    panel->setFileMode(QFileDialog::AnyFile);
    panel->setNameFilter(Texts::tr("CSV files (*.csv)"));
    panel->setDefaultSuffix(QStringLiteral("csv"));
    panel->setOption(QFileDialog::DontUseNativeDialog, qEnvironmentVariableIsSet("QUORVEL_GUI_TEST"));
    const QString directory = preferences.csvExportDirectory();
    // The remembered folder may have been removed or unmounted since the last export; the panel
    // then keeps its own starting folder.
    if (!directory.isEmpty() && QFileInfo(directory).isDir())
        panel->setDirectory(directory);
    if (!preferences.csvExportFilename().isEmpty())
        panel->selectFile(preferences.csvExportFilename());
    panel->setWindowModality(Qt::WindowModal);

    QObject::connect(panel, &QFileDialog::finished, panel, [panel, list, steps](int result) {
        const QString path = panel->selectedFiles().value(0);
        if (result != QDialog::Accepted || path.isEmpty())
            return;
        QVPreferencesManager& preferences = QVPreferencesManager::sharedQVPreferencesManager();
        // Stored before the writing, so the name and folder are remembered even when the export
        // fails or is stopped.
        preferences.setCsvExportFilename(QFileInfo(path).fileName());
        preferences.setCsvExportDirectory(QFileInfo(path).absolutePath());
        // Written once the panel has closed: a long export's progress runs the event loop, which may
        // delete the panel (it deletes itself on close) while it is still in the middle of closing.
        QTimer::singleShot(0, qApp, [path, list, steps] {
            const QString error = steps.writeFile(path, list);
            if (!error.isEmpty())
                presentWriteError(error);
            if (steps.listDidChange)
                steps.listDidChange();
        });
    });
    panel->open();
    if (steps.savePanelOpened)
        steps.savePanelOpened(panel);
}

} // namespace app::commands
