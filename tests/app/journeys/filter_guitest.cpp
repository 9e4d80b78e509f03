// Daily use of the running program (its own assembly): the filter bar's direction buttons and typed
// search words, then a smart folder made with "New Smart Folder" and its editor, each list shows
// exactly the transactions the store's records call for; the folder is still there after a relaunch.
// The expected sets come from the records as read through the store layer, not from the filter code.
#include "app/QVAppDelegate.h"
#include "app/mainwindow/MainWindowController.h"
#include "app/mainwindow/QVMainWindow.h"
#include "app/smartfolders/QVPredicateEditor.h"
#include "app/smartfolders/QVSmartlistEditorWindowController.h"
#include "app/sourcelist/QVOutlineView.h"
#include "app/sourcelist/SourceListModel.h"
#include "app/transactions/QVFilterBar.h"
#include "app/transactions/TransactionListModel.h"
#include "store/entities/QVEntities.h"
#include "store/entities/QVPayPalCurrencyAmount.h"
#include "store/entities/QVPayPalPayer.h"
#include "store/entities/QVPayPalTransaction.h"
#include "store/entities/QVSmartFolder.h"
#include "store/entities/QuorvelModel.h"
#include "store/persistence/ManagedObjectContext.h"
#include "store/persistence/PersistentStore.h"
#include "tests/support/app/ProgramJourney.h"
#include "tests/support/store/GeneratedStore.h"

#include <gtest/gtest.h>

#include <QtGui/QAction>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableView>

#include <cmath>
#include <functional>
#include <set>

namespace {

constexpr int kPatienceMs = 60000; // guards against a hang only

// What a user can tell a transaction by, as stored.
struct Record {
    QString id;
    QString direction;
    QString firstName;
    QString city;
    double gross = 0;
};

using IDSet = std::set<QString>;

// Folds case and accents as a user expects a search to ("Kraków" for "krakow").
QString folded(const QString& text)
{
    QString out;
    for (const QChar c : text.normalized(QString::NormalizationForm_D))
        if (c.category() != QChar::Mark_NonSpacing)
            out += c.toLower();
    return out;
}

class FilterJourney : public testsupport::ReturningUserJourneyTest {
protected:
    FilterJourney() : ReturningUserJourneyTest(60, false) {}
    void SetUp() override
    {
        ReturningUserJourneyTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_NO_FATAL_FAILURE(readRecords());
    }

    void readRecords()
    {
        auto opened = store::PersistentStore::open(m_journey->storePath(), qv::quorvelModel());
        ASSERT_TRUE(opened) << opened.error().message.toStdString();
        store::ManagedObjectContext context(opened.value());
        auto transactions = context.fetch<QVPayPalTransaction>(store::FetchRequest());
        ASSERT_TRUE(transactions);
        for (const auto& t : transactions.value()) {
            Record r{t->transactionID(), t->direction(), {}, {}, 0};
            if (const auto payer = t->payer()) {
                if (const auto name = payer->payerName())
                    r.firstName = name->firstName();
                if (const auto address = payer->address())
                    r.city = address->cityName();
            }
            if (const auto gross = t->grossAmount())
                r.gross = gross->amount().value_or(0);
            m_records.push_back(r);
        }
        ASSERT_EQ(m_records.size(), 60u);
    }

    IDSet expected(const std::function<bool(const Record&)>& keep) const
    {
        IDSet ids;
        for (const Record& r : m_records)
            if (keep(r))
                ids.insert(r.id);
        return ids;
    }

    app::mainwindow::MainWindowController& controller() { return *m_journey->delegate().mainWindowController(); }

    IDSet listed()
    {
        IDSet ids;
        auto& model = controller().transactionModel();
        EXPECT_EQ(m_journey->mainWindow().transactionsTableView()->model()->rowCount(), model.rowCount());
        for (int row = 0; row < model.rowCount(); ++row)
            if (const auto t = model.transactionAtRow(row))
                ids.insert(t->transactionID());
        return ids;
    }

    // Waits for the list to settle on the set (the filter may run on the event loop), then compares.
    void expectListed(const IDSet& want, const char* what)
    {
        QTest::qWaitFor([&] { return listed() == want; }, kPatienceMs);
        EXPECT_EQ(listed(), want) << what;
    }

    void clickSourceRow(const QModelIndex& index, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        auto* outline = m_journey->mainWindow().outlineView();
        ASSERT_TRUE(index.isValid());
        outline->scrollTo(index);
        QTest::mouseClick(outline->viewport(), Qt::LeftButton, modifiers, outline->visualRect(index).center());
        QApplication::processEvents();
    }

    QModelIndex smartFolderNamed(const QString& name)
    {
        auto& sources = controller().sourceListModel();
        for (const auto& folder : sources.smartFolders())
            if (folder->name() == name)
                return sources.indexOfSmartFolder(folder->uniqueID());
        return {};
    }

    // By its English title, shown in the session's language (the screenshots run in German too).
    void pressDirection(const QString& title)
    {
        const QString shown = QCoreApplication::translate("FilterBar", title.toUtf8().constData());
        for (QAbstractButton* button : m_journey->mainWindow().filterBar()->directionButtons()->buttons())
            if (button->text() == shown) {
                QTest::mouseClick(button, Qt::LeftButton);
                QApplication::processEvents();
                return;
            }
        ADD_FAILURE() << "no direction button " << title.toStdString();
    }

    void search(const QString& words)
    {
        QLineEdit* field = m_journey->mainWindow().filterBar()->searchField();
        field->clear();
        if (!words.isEmpty()) {
            testsupport::typeInto(field, words);
            QTest::keyClick(field, Qt::Key_Return);
        }
        QApplication::processEvents();
    }

    std::vector<Record> m_records;
};

} // namespace

TEST_F(FilterJourney, DirectionButtonsSearchWordsAndANewSmartFolderListExactlyTheirTransactions)
{
    ASSERT_TRUE(m_journey->launch()) << m_journey->failure().toStdString();
    QApplication::processEvents();
    // No account is set up on this machine, so nothing is selected and the list holds every transaction.

    const auto all = expected([](const Record&) { return true; });
    const auto direction = [this](const char* d) { return expected([d](const Record& r) { return r.direction == QLatin1String(d); }); };
    expectListed(all, "All");
    const struct {
        const char* button;
        IDSet want;
    } directions[] = {{"Incoming", direction("incoming")}, {"Outgoing", direction("outgoing")},
                      {"Neutral", direction("neutral")},   {"Bills", direction("bill")},
                      {"All", all}};
    for (const auto& d : directions) {
        pressDirection(QString::fromUtf8(d.button));
        expectListed(d.want, d.button);
    }
    for (const char* d : {"incoming", "outgoing", "neutral"})
        EXPECT_FALSE(direction(d).empty()) << d; // the store holds each kind the buttons tell apart

    // Words are found whatever their case and accents, every word must match, and the direction holds.
    const auto inKrakow = [](const Record& r) { return folded(r.city) == QLatin1String("krakow"); };
    search(QStringLiteral("KRAKOW"));
    const IDSet krakow = expected(inKrakow);
    ASSERT_FALSE(krakow.empty());
    expectListed(krakow, "search KRAKOW");
    pressDirection(QStringLiteral("Incoming"));
    expectListed(expected([&](const Record& r) { return inKrakow(r) && r.direction == QLatin1String("incoming"); }),
                 "search KRAKOW, Incoming");
    pressDirection(QStringLiteral("All"));
    search(QStringLiteral("jose krakow"));
    const IDSet joseInKrakow = expected([&](const Record& r) { return inKrakow(r) && folded(r.firstName) == QLatin1String("jose"); });
    ASSERT_FALSE(joseInKrakow.empty());
    EXPECT_LT(joseInKrakow.size(), krakow.size());
    expectListed(joseInKrakow, "search jose krakow");
    search(QString());
    expectListed(all, "search cleared");

    // A new smart folder: gross amount more than 150.
    QAction* newFolder = m_journey->action(QStringLiteral("addSmartFolder"));
    ASSERT_TRUE(newFolder && newFolder->isEnabled());
    newFolder->trigger();
    QApplication::processEvents();
    const auto editors = m_journey->mainWindow().findChildren<QVSmartlistEditorWindowController*>();
    ASSERT_EQ(editors.size(), 1);
    QVSmartlistEditorWindowController* editor = editors.front();
    ASSERT_TRUE(editor->isNewSmartGroup());
    testsupport::typeInto(editor->nameField(), QStringLiteral("Over 150"));
    QVPredicateEditor* rules = editor->predicateEditor();
    ASSERT_EQ(rules->numberOfRows(), 1);
    QComboBox* left = rules->leftPopup(0);
    ASSERT_TRUE(left);
    const int gross = left->findText(QStringLiteral("Gross amount"));
    ASSERT_GE(gross, 0);
    left->setCurrentIndex(gross);
    QComboBox* op = rules->operatorPopup(0);
    ASSERT_TRUE(op);
    const int more = op->findText(QStringLiteral("is more than"));
    ASSERT_GE(more, 0);
    op->setCurrentIndex(more);
    auto* value = qobject_cast<QDoubleSpinBox*>(rules->valueEditor(0));
    ASSERT_TRUE(value);
    value->setFocus();
    value->selectAll();
    QTest::keyClicks(value, QStringLiteral("150"));
    QTest::keyClick(value, Qt::Key_Tab);
    ASSERT_TRUE(editor->okButton()->isEnabled());
    QTest::mouseClick(editor->okButton(), Qt::LeftButton);
    QApplication::processEvents();

    // An amount rule weighs a payment by its size: money sent counts as much as money received.
    const IDSet over150 = expected([](const Record& r) { return std::abs(r.gross) > 150; });
    ASSERT_FALSE(over150.empty());
    ASSERT_LT(over150.size(), all.size());
    const IDSet bigOutgoing = expected([](const Record& r) { return r.gross < -150; });
    EXPECT_FALSE(bigOutgoing.empty()); // the rule meets money sent too
    ASSERT_NO_FATAL_FAILURE(clickSourceRow(smartFolderNamed(QStringLiteral("Over 150"))));
    expectListed(over150, "the new smart folder");

    EXPECT_EQ(m_journey->quit(), 0);
    ASSERT_TRUE(m_journey->launch()) << m_journey->failure().toStdString();
    QApplication::processEvents();
    EXPECT_TRUE(m_journey->sourceListRows().contains(QStringLiteral("SMART FOLDERS/Over 150"))) << m_journey->sourceListRows().join(u'\n').toStdString();
    ASSERT_NO_FATAL_FAILURE(clickSourceRow(smartFolderNamed(QStringLiteral("Over 150"))));
    expectListed(over150, "the new smart folder after a relaunch");
    EXPECT_EQ(m_journey->quit(), 0);
}
