#pragma once
// The export command's flow: the column chooser with the list, a save panel as a sheet on the
// main window, then the writer; the chosen name and folder are kept for the next export.

#include "app/csv/QVCSVTransactionIDs.h"

#include <QtCore/QString>

#include <functional>
#include <memory>
#include <vector>

class QFileDialog;
class QVPayPalTransaction;
class QWidget;

namespace app::commands {

// The listed transactions by ID: the export builds only the objects a line needs.
using TransactionList = QVCSVTransactionIDs;

struct CsvExportSteps {
    // Runs the column chooser app-modally with the list; true on OK.
    std::function<bool(QWidget* window, const TransactionList& list)> runChooser;
    // Writes the chosen columns of the list (less those exported before, when only unexported ones
    // are wanted) to path, marking them exported only when the whole file was written; the error
    // for the user, empty on success.
    std::function<QString(const QString& path, const TransactionList& list)> writeFile;
    // After the writing (whether or not it worked): the list is fetched again.
    std::function<void()> listDidChange;
    // Called with the save panel once it is open (tests answer it).
    std::function<void(QFileDialog* panel)> savePanelOpened;
};

// The program's chooser (the single column chooser window) and its streaming writer.
CsvExportSteps defaultCsvExportSteps();

// Runs the flow for the list; the save panel is window-modal on window and the flow goes on when it
// is answered.
void exportCSV(QWidget* window, const TransactionList& list, const CsvExportSteps& steps);

} // namespace app::commands
