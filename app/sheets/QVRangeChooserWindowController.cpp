/*
 * Lets the user pick a time range and hands the answer to a completion handler. The constructor
 * fills the controls from the stored preferences; after that, each change of the pop-up replaces
 * the sentence below it and shows or hides the two date pickers. OK and Cancel each build a
 * QVDownloadRangeAnswer, pass it through finish and then close the dialog. The pickers hold whole
 * local days while the answer holds instants, so dates are converted on the way in and on the way
 * out.
 */
#include "app/sheets/QVRangeChooserWindowController.h"

#include "platform/UserDefaults.h"
#include "store/preferences/QVPreferencesManager.h"

#include <QtCore/QDateTime>
#include <QtCore/QTimeZone>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace {

// Timestamps count microseconds and Qt counts milliseconds, hence the division. The day is the one
// in the local time zone: 23:30 UTC already falls on the next day at UTC+1.
QDate localDate(store::Timestamp t)
{
    return QDateTime::fromMSecsSinceEpoch(t.microseconds / 1000).toLocalTime().date();
}

// startOfDay gives the first moment that exists on that day, which is later than 00:00 where a
// clock change skips midnight.
store::Timestamp startOfLocalDay(const QDate& date)
{
    return store::Timestamp{date.startOfDay().toMSecsSinceEpoch() * 1000};
}

} // namespace

QVRangeChooserWindowController::QVRangeChooserWindowController(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(tr("Download Transactions"));
    setObjectName(QStringLiteral("RangeChooserPanel"));

    auto* prompt = new QLabel(tr("Which transactions do you want to download?"), this);
    QFont bold = prompt->font();
    bold.setBold(true);
    prompt->setFont(bold);

    m_timeIntervalPopup = new QComboBox(this);
    for (const QVDownloadRange::Choice& choice : QVDownloadRange::choices())
        m_timeIntervalPopup->addItem(choice.title, choice.tag);

    m_descriptionLabel = new QLabel(this);
    m_descriptionLabel->setWordWrap(true);
    // Room for two lines, so that switching between a one-line and a two-line sentence leaves the
    // sheet's height alone.
    m_descriptionLabel->setMinimumHeight(m_descriptionLabel->fontMetrics().lineSpacing() * 2);

    m_calendarView = new QWidget(this);
    auto* calendarLayout = new QFormLayout(m_calendarView);
    calendarLayout->setContentsMargins(0, 0, 0, 0);
    m_startDateEdit = new QDateEdit(m_calendarView);
    m_endDateEdit = new QDateEdit(m_calendarView);
    for (QDateEdit* edit : {m_startDateEdit, m_endDateEdit}) {
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
        // Set before the stored dates are filled in below, so a remembered date older than this is
        // raised to the minimum.
        edit->setMinimumDate(localDate(QVPreferencesManager::oldestSupportedDate()));
    }
    calendarLayout->addRow(tr("From:"), m_startDateEdit);
    calendarLayout->addRow(tr("To:"), m_endDateEdit);

    m_selectedAccountsCheckBox = new QCheckBox(tr("Only update the selected accounts"), this);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_okButton = buttons->button(QDialogButtonBox::Ok);
    m_okButton->setText(tr("Download"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QVRangeChooserWindowController::handleOk);
    connect(buttons, &QDialogButtonBox::rejected, this, &QVRangeChooserWindowController::handleCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(prompt);
    layout->addWidget(m_timeIntervalPopup);
    layout->addWidget(m_descriptionLabel);
    layout->addWidget(m_calendarView);
    layout->addWidget(m_selectedAccountsCheckBox);
    layout->addStretch(1);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // A wrapping label needs a set width to know where to break, and this one also keeps the sheet
    // equally wide for every sentence.
    m_descriptionLabel->setFixedWidth(380);

    // The stored choices; the pickers default to 91 days ago and now.
    QVPreferencesManager& preferences = QVPreferencesManager::sharedQVPreferencesManager();
    const store::Timestamp now = store::Timestamp::now();
    m_startDateEdit->setDate(localDate(preferences.updateStartDate().value_or(QVDownloadRange::defaultStartDate(now))));
    m_endDateEdit->setDate(localDate(preferences.updateEndDate().value_or(now)));
    m_selectedAccountsCheckBox->setChecked(preferences.doUpdateForSelectedAccountOnly());
    // Connected after setChecked, so loading the preference does not write it back. Each toggle is
    // stored at once and survives Cancel, unlike the dates, which are stored at OK only.
    connect(m_selectedAccountsCheckBox, &QCheckBox::toggled, this, [](bool on) {
        QVPreferencesManager::sharedQVPreferencesManager().defaults().setBool(kQVDoUpdateForSelectedAccountOnlyKey, on);
    });

    // Has to match the calendar view, which starts out unhidden: the update below then sees a
    // change for any tag but 5 and hides the pickers. Starting from false would leave them
    // showing.
    m_isRangeSelected = true;
    m_timeIntervalPopup->setCurrentIndex(0);
    connect(m_timeIntervalPopup, &QComboBox::currentIndexChanged, this,
            &QVRangeChooserWindowController::timeIntervalPopupChanged);
    // The pop-up was set before its signal was connected, so the first update is made by hand.
    updateViewWithTimeRangeTag(currentTag());
}

void QVRangeChooserWindowController::beginSheetForParentWindow(QWidget* parent, CompletionHandler handler)
{
    m_handler = std::move(handler);
    // Passing the current flags keeps the dialog a window; setParent with the parent alone would
    // turn it into a child widget inside the parent.
    if (parent && parentWidget() != parent)
        setParent(parent, windowFlags());
    setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    // Returns at once; the answer arrives later through the handler.
    open();
}

// The tag travels as item data, so the order of the menu can change without affecting the range
// chosen.
int QVRangeChooserWindowController::currentTag() const
{
    return m_timeIntervalPopup->currentData().toInt();
}

void QVRangeChooserWindowController::selectTag(int tag)
{
    const int index = m_timeIntervalPopup->findData(tag);
    // An unknown tag leaves the current choice as it is.
    if (index >= 0)
        m_timeIntervalPopup->setCurrentIndex(index);
}

store::Timestamp QVRangeChooserWindowController::startDate() const
{
    return startOfLocalDay(m_startDateEdit->date());
}

// The end is exclusive: picking 3 May answers the start of 4 May, so the same day in both pickers
// spans one full day. Adding a calendar day instead of 24 hours stays right on days with a clock
// change.
store::Timestamp QVRangeChooserWindowController::endDate() const
{
    // The whole last day is inside the range.
    return startOfLocalDay(m_endDateEdit->date().addDays(1));
}

void QVRangeChooserWindowController::timeIntervalPopupChanged()
{
    updateViewWithTimeRangeTag(currentTag());
}

void QVRangeChooserWindowController::updateViewWithTimeRangeTag(int tag)
{
    const bool selected = tag == kQVDownloadRangeBetweenDates;
    if (selected != m_isRangeSelected) {
        m_isRangeSelected = selected;
        // The layout's fixed size grows the sheet downward and shrinks it again; the top stays.
        m_calendarView->setVisible(selected);
    }
    updateCurrentRangeDescriptionWithTimeRangeTag(tag);
}

void QVRangeChooserWindowController::updateCurrentRangeDescriptionWithTimeRangeTag(int tag)
{
    m_currentRangeDescription = QVDownloadRange::descriptionForTag(tag);
    m_descriptionLabel->setText(m_currentRangeDescription);
}

void QVRangeChooserWindowController::handleOk()
{
    const int tag = currentTag();
    // The picker dates go along for every tag; answerForOk decides whether they count.
    const QVDownloadRangeAnswer answer = QVDownloadRange::answerForOk(
        tag, store::Timestamp::now(), startDate(), endDate(), m_selectedAccountsCheckBox->isChecked());
    if (tag == kQVDownloadRangeBetweenDates) {
        QVPreferencesManager& preferences = QVPreferencesManager::sharedQVPreferencesManager();
        preferences.setUpdateStartDate(answer.startDate);
        // The day picked, not the exclusive end handed on: the next sheet shows the same last day
        // instead of one day later each time.
        preferences.setUpdateEndDate(startOfLocalDay(m_endDateEdit->date()));
    }
    // The handler runs while the dialog is still open and must not delete it, because done is
    // called on it next.
    finish(answer);
    done(QDialog::Accepted);
}

// Calls done and not reject, since reject is overridden to come back here and would recurse
// without end.
void QVRangeChooserWindowController::handleCancel()
{
    finish(QVDownloadRange::answerForCancel(m_selectedAccountsCheckBox->isChecked()));
    done(QDialog::Rejected);
}

void QVRangeChooserWindowController::finish(const QVDownloadRangeAnswer& answer)
{
    // The flag is never set back, so one dialog object gives one answer.
    if (m_finished)
        return;
    m_finished = true;
    if (auto handler = std::exchange(m_handler, {}))
        handler(answer);
}
