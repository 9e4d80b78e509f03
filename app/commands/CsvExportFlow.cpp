#include "app/commands/CsvExportFlow.h"

#include "kit/BWCustomizableAlert.h"
#include "platform/Log.h"
#include "store/preferences/QVPreferencesManager.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtWidgets/QFileDialog>

namespace app::commands {

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("Commands", text);
}

void presentWriteError(const QString& message)
{
    platform::logError(message);
    BWRunAlertPanel(tr("The CSV file could not be written."), QStringLiteral("%@"), tr("OK"), QString(), QString(), message);
}

} // namespace

CsvExportSteps defaultCsvExportSteps()
{
    return {};
}

void exportCSV(QWidget* window, const TransactionList& list, const CsvExportSteps& steps)
{
    if (!steps.runChooser || !steps.writeFile) {
        BWRunInformationalAlertPanel(tr("CSV Export Not Available"), QStringLiteral("%@"), tr("OK"), QString(), QString(),
                                     tr("This version of Quorvel cannot export CSV files."));
        return;
    }
    if (!steps.runChooser(window, list))
        return;

    QVPreferencesManager& preferences = QVPreferencesManager::sharedQVPreferencesManager();
    auto* panel = new QFileDialog(window, tr("Export as CSV"));
    panel->setObjectName(QStringLiteral("csvSavePanel"));
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setAcceptMode(QFileDialog::AcceptSave);
    panel->setFileMode(QFileDialog::AnyFile);
    panel->setNameFilter(tr("CSV files (*.csv)"));
    panel->setDefaultSuffix(QStringLiteral("csv"));
    panel->setOption(QFileDialog::DontUseNativeDialog, qEnvironmentVariableIsSet("QUORVEL_GUI_TEST"));
    const QString directory = preferences.csvExportDirectory();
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
        preferences.setCsvExportFilename(QFileInfo(path).fileName());
        preferences.setCsvExportDirectory(QFileInfo(path).absolutePath());
        const QString error = steps.writeFile(path, list);
        if (!error.isEmpty())
            presentWriteError(error);
        if (steps.listDidChange)
            steps.listDidChange();
    });
    panel->open();
    if (steps.savePanelOpened)
        steps.savePanelOpened(panel);
}

} // namespace app::commands
