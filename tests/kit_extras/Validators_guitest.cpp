/*
 * Exercises how menu and toolbar items are enabled by asking a target object through a slot named
 * after the item's action, and how progress indicators take the place of buttons. Controller plays
 * both the target and the toolbar's delegate: its flags set the answers, and its slots record
 * which items they were asked about. The slots are found by name at run time, so the classes need
 * Q_OBJECT and the moc file included at the end. A typical test gives a control its action and
 * target, puts it into an item, validates the item and compares the enabled states. The widgets
 * need a running QApplication.
 */
#include "kit/MenuExtensions.h"
#include "kit_extras/widgets/BWProgressSpinner.h"
#include "kit_extras/widgets/BWSegmentedControl.h"
#include "kit_extras/widgets/BWToolbarItem.h"
#include "kit_extras/widgets/BWValidators.h"
#include "kit_extras/widgets/ControlActions.h"
#include "kit_extras/widgets/MenuToolbarExtras.h"
#include "kit_extras/widgets/ViewControllerExtensions.h"
#include "kit_extras/widgets/ViewExtensions.h"
#include "tests/support/platform/Screenshot.h"

#include <gtest/gtest.h>

#include <QtGui/QAction>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyle>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>

namespace {

// A controller that validates by action name and records what it was asked.
class Controller : public QObject {
    Q_OBJECT
public:
    // The flags start as true, so an item stays enabled unless a test asks for a refusal.
    bool saveAnswer = true;
    bool refreshAnswer = true;
    bool switchAnswer = true;
    bool shareAnswer = true;
    // Items in the order they were asked about. An empty list proves that a validator decided
    // without asking.
    QList<QObject*> asked;
    int refreshed = 0;

public slots:
    // Reached from the action "save:" by dropping the colon, raising the first letter and putting
    // "validate" in front. Renaming the slot would still compile, but the item would then count as
    // valid without being asked about. The parameter type matters too, since an item of another
    // class is not passed in.
    bool validateSave(QAction* item) { return answer(item, saveAnswer); }
    bool validateToolbarButtonRefresh(QAbstractButton* button) { return answer(button, refreshAnswer); }
    bool validateToolbarSegmentedControlSwitchView(BWSegmentedControl* control)
    {
        return answer(control, switchAnswer);
    }
    bool validateToolbarButtonShare(QAction* item) { return answer(item, shareAnswer); }
    // The delegate's entry point: it hands the item back to the validator, which then looks for
    // the slot that belongs to the item's own action.
    bool validateBWToolbarItem(QAction* item)
    {
        return BWToolbarItemValidator::validateToolbarItem(qobject_cast<BWToolbarItem*>(item));
    }
    // Refuses without recording the call; it gives the demo window its disabled button.
    bool validateToolbarButtonDeleteItems(QAbstractButton*) { return false; }
    void refresh(QObject*) { ++refreshed; }
    void deleteItems(QObject*) {}
    void switchView(QObject*) {}
    void share(QObject*) {}

private:
    bool answer(QObject* item, bool value)
    {
        asked.append(item);
        return value;
    }
};

// Has the action but no validateSave, the case in which an item counts as valid.
class ControllerWithoutValidation : public QObject {
    Q_OBJECT
public slots:
    void save(QObject*) {}
};

// A button made without a parent has to be put into a layout or an item, which then takes care of
// deleting it.
QToolButton* toolButton(const QString& text, const QString& action, QObject* target, QWidget* parent = nullptr)
{
    auto* button = new QToolButton(parent);
    button->setText(text);
    bw::control::setActionAndTarget(button, action, target);
    return button;
}

} // namespace

TEST(Validators, MenuItemsAreValidatedByTheirActionName)
{
    Controller controller;
    ControllerWithoutValidation plain;
    QMenu menu;
    QAction* save = menu.addAction(QStringLiteral("Save"));
    bw::menu::setActionAndTarget(save, QStringLiteral("save:"), &controller);

    struct Case {
        QObject* target;
        bool answer;
        bool expected;
    };
    // In the last two rows nobody can be asked, so the false answer there must have no effect on
    // the result.
    const Case cases[] = {
        {&controller, true, true},
        {&controller, false, false},
        {&plain, false, true},   // no validateSave: valid
        {nullptr, false, true},
    };
    for (const Case& c : cases) {
        controller.saveAnswer = c.answer;
        EXPECT_EQ(BWMenuItemValidator::validateMenuItem(save, c.target), c.expected);
    }
    // value(0) gives null for an empty list, so a slot that was not called fails the check instead
    // of crashing the test.
    EXPECT_EQ(controller.asked.value(0), save);

    // The colon is optional: "deleteItem:" gives "validateDeleteItem", and "refresh" works without
    // one. A bare colon leaves no action name, so the result is empty and there is no slot to look
    // for.
    EXPECT_EQ(BWAbstractValidator::validationMethodName(QStringLiteral("validate"), QStringLiteral("deleteItem:")),
        QStringLiteral("validateDeleteItem"));
    EXPECT_EQ(BWAbstractValidator::validationMethodName(QStringLiteral("validateToolbarButton"), QStringLiteral("refresh")),
        QStringLiteral("validateToolbarButtonRefresh"));
    EXPECT_TRUE(BWAbstractValidator::validationMethodName(QStringLiteral("validate"), QStringLiteral(":")).isEmpty());
    // An item of another class than the method takes is not passed to it.
    QWidget notAnAction;
    // With the answer set to false, a true result can only mean that the slot was not called.
    controller.saveAnswer = false;
    EXPECT_TRUE(BWAbstractValidator::validateAbstractItem(&notAnAction, QStringLiteral("save:"), &controller,
        QStringLiteral("validate")));
}

TEST(Validators, ToolbarButtonsAndSegmentedControls)
{
    // Declared before the toolbar and so destroyed after it, because the buttons and items refer
    // to it as their target.
    Controller controller;
    QToolBar toolbar;
    bw::toolbar::setDelegate(&toolbar, &controller);

    // A plain view holding a button: validated through that button.
    auto* holder = new QWidget;
    auto* layout = new QHBoxLayout(holder);
    layout->addWidget(new QLabel(QStringLiteral("label")));
    QToolButton* refresh = toolButton(QStringLiteral("Refresh"), QStringLiteral("refresh:"), &controller);
    layout->addWidget(refresh);
    auto* refreshItem = new BWToolbarItem(QStringLiteral("refresh"), &toolbar);
    refreshItem->setDefaultWidget(holder);
    toolbar.addAction(refreshItem);

    QObject* target = nullptr;
    EXPECT_EQ(refreshItem->getButtonAndTarget(&target), refresh);
    EXPECT_EQ(target, &controller);
    // The answer has to reach both the item and the button inside its view. False comes first, so
    // the second round also shows that a disabled item can be enabled again.
    for (const bool answer : {false, true}) {
        controller.refreshAnswer = answer;
        EXPECT_EQ(BWToolbarItemValidator::validateToolbarItem(refreshItem), answer);
        EXPECT_EQ(refreshItem->isEnabled(), answer);
        EXPECT_EQ(refresh->isEnabled(), answer);
    }

    // Tagged while a progress indicator stands in for it: disabled whatever the target says, unchanged.
    bw::control::setTag(refresh, kBWToolbarItemValidatorButtonDisabledByProgressTag);
    // Emptied so that the check below proves the target was not asked during this validation.
    controller.asked.clear();
    EXPECT_FALSE(BWToolbarItemValidator::validateToolbarItem(refreshItem));
    EXPECT_TRUE(refreshItem->isEnabled());
    EXPECT_TRUE(controller.asked.isEmpty());
    // The tag has to go again, or the later validations of this item would still be refused
    // whatever the controller answers.
    bw::control::setTag(refresh, 0);

    // A button without its own target: the toolbar's delegate when it handles the action.
    QToolButton* untargeted = toolButton(QStringLiteral("Refresh"), QStringLiteral("refresh:"), nullptr);
    auto* untargetedItem = new BWToolbarItem(QStringLiteral("untargeted"), &toolbar);
    untargetedItem->setDefaultWidget(untargeted);
    toolbar.addAction(untargetedItem);
    EXPECT_EQ(untargetedItem->getButtonAndTarget(&target), untargeted);
    EXPECT_EQ(target, &controller);
    // The controller has no slot for this action, so it cannot stand in as the target.
    bw::control::setAction(untargeted, QStringLiteral("unknown:"));
    // The variable still holds the controller from the call before, so the null checked below must
    // have been written by this one.
    untargetedItem->getButtonAndTarget(&target);
    EXPECT_EQ(target, nullptr);

    // A segmented control inside a view.
    auto* segmentHolder = new QWidget;
    auto* segmentLayout = new QHBoxLayout(segmentHolder);
    auto* segments = new BWSegmentedControl;
    segments->setSegments({QStringLiteral("List"), QStringLiteral("Grid")});
    bw::control::setActionAndTarget(segments, QStringLiteral("switchView:"), &controller);
    segmentLayout->addWidget(segments);
    auto* segmentItem = new BWToolbarItem(QStringLiteral("view"), &toolbar);
    segmentItem->setDefaultWidget(segmentHolder);
    toolbar.addAction(segmentItem);
    // Null may be passed when the target is of no interest. The segmented control is not reported
    // as a button; it has a lookup of its own.
    EXPECT_EQ(segmentItem->getButtonAndTarget(nullptr), nullptr);
    EXPECT_EQ(segmentItem->getSegmentedControlAndTarget(&target), segments);
    controller.switchAnswer = false;
    EXPECT_FALSE(BWToolbarItemValidator::validateToolbarItem(segmentItem));
    EXPECT_FALSE(segments->isEnabled());
    EXPECT_FALSE(segmentItem->isEnabled());

    // A segmented control as the view itself is not considered.
    auto* direct = new BWToolbarItem(QStringLiteral("direct"), &toolbar);
    direct->setDefaultWidget(new BWSegmentedControl);
    EXPECT_EQ(direct->getSegmentedControlAndTarget(nullptr), nullptr);
    // Without a control there is no target to ask, so the item counts as valid.
    EXPECT_TRUE(BWToolbarItemValidator::validateToolbarItem(direct));

    // A bordered item is validated through its own action and target.
    auto* share = new BWToolbarItem(QStringLiteral("share"), &toolbar);
    // Action and target sit on the item itself, with no widget inside. The slot asked therefore
    // takes a QAction, although its name has the same prefix as those for buttons.
    bw::control::setActionAndTarget(share, QStringLiteral("share:"), &controller);
    toolbar.addAction(share);
    controller.shareAnswer = false;
    EXPECT_FALSE(BWToolbarItemValidator::validateToolbarItem(share));
    EXPECT_FALSE(share->isEnabled());
    EXPECT_TRUE(BWToolbarItemValidator::validateToolbarItem(nullptr));

    // validate() asks the delegate's validateBWToolbarItem.
    controller.refreshAnswer = false;
    // From the delegate the call goes to BWToolbarItemValidator and on to
    // validateToolbarButtonRefresh, so the flag set above takes effect only if the whole chain
    // works.
    bw::toolbar::validateVisibleItems(&toolbar);
    EXPECT_FALSE(refreshItem->isEnabled());
    controller.refreshAnswer = true;
    refreshItem->validate();
    EXPECT_TRUE(refreshItem->isEnabled());
}

TEST(Validators, MenuFormAndBorderedFormDoWhatTheButtonDoes)
{
    Controller controller;
    QToolBar toolbar;
    toolbar.show();
    QToolButton* refresh = toolButton(QStringLiteral("Refresh"), QStringLiteral("refresh:"), &controller);
    refresh->setIcon(QApplication::style()->standardIcon(QStyle::SP_BrowserReload));
    auto* item = new BWToolbarItem(QStringLiteral("refresh"), &toolbar);
    item->setText(QStringLiteral("Refresh"));
    item->setDefaultWidget(refresh);
    // A neighbour on each side makes a lost position visible: an item that was taken out and added
    // again at the end would no longer have index 1.
    toolbar.addAction(new QAction(QStringLiteral("Before"), &toolbar));
    toolbar.addAction(item);
    toolbar.addAction(new QAction(QStringLiteral("After"), &toolbar));

    // The caller owns the menu form. It is an action of its own that carries the button's text and
    // action, and triggering it reaches the same slot as the button.
    std::unique_ptr<QAction> menuForm(item->menuFormRepresentation());
    EXPECT_EQ(menuForm->text(), QStringLiteral("Refresh"));
    EXPECT_EQ(bw::control::actionOf(menuForm.get()), QStringLiteral("refresh:"));
    menuForm->trigger();
    EXPECT_EQ(controller.refreshed, 1);

    // Buttons of the excepted classes keep their view.
    item->setToolbarBorderedExceptForButtonClasses({&QAbstractButton::staticMetaObject});
    EXPECT_EQ(item->view(), refresh);
    item->setToolbarBorderedExceptForButtonClasses({&QPushButton::staticMetaObject});
    EXPECT_TRUE(item->isBordered());
    EXPECT_EQ(toolbar.actions().indexOf(item), 1); // in its place
    // Once the item is bordered it has to carry the target, icon and action that the button had,
    // because its own trigger() now does the work.
    EXPECT_EQ(bw::control::targetOf(item), &controller);
    EXPECT_FALSE(item->icon().isNull());
    auto* bordered = qobject_cast<QToolButton*>(toolbar.widgetForAction(item));
    ASSERT_NE(bordered, nullptr);
    // Auto-raise would draw the border only under the mouse.
    EXPECT_FALSE(bordered->autoRaise());
    item->trigger();
    EXPECT_EQ(controller.refreshed, 2);

    // Without a button or an action nothing happens.
    auto* label = new BWToolbarItem(QStringLiteral("label"), &toolbar);
    label->setDefaultWidget(new QLabel(QStringLiteral("x")));
    label->setToolbarBorderedExceptForButtonClasses({});
    EXPECT_FALSE(label->isBordered());
    auto* noAction = new BWToolbarItem(QStringLiteral("noAction"), &toolbar);
    noAction->setDefaultWidget(new QToolButton);
    // This view does hold a button, but one without an action, so a bordered item would have
    // nothing to trigger.
    noAction->setToolbarBorderedExceptForButtonClasses({});
    EXPECT_FALSE(noAction->isBordered());
}

TEST(Validators, ProgressInPlaceOfToolbarButtons)
{
    Controller controller;
    QWidget holder;
    auto* layout = new QHBoxLayout(&holder);
    QToolButton* button = toolButton(QStringLiteral("Refresh"), QStringLiteral("refresh:"), &controller);
    layout->addWidget(button);
    // Showing the holder makes its layout place the button, whose centre the spinner is compared
    // with below.
    holder.show();

    QWidget empty;
    // With no button to stand in for, the call returns null and must not leave a spinner in the
    // view.
    EXPECT_EQ(bw::viewcontroller::showProgressOnToolbarView(&empty), nullptr);
    EXPECT_TRUE(empty.children().isEmpty());

    BWProgressSpinner* spinner = bw::viewcontroller::showProgressOnToolbarView(&holder);
    ASSERT_NE(spinner, nullptr);
    EXPECT_TRUE(spinner->isAnimating());
    EXPECT_TRUE(button->isHidden());
    // The tag keeps the validator from enabling the button while the spinner replaces it; removing
    // the progress sets it back to 0.
    EXPECT_EQ(bw::control::tagOf(button), kBWToolbarItemValidatorButtonDisabledByProgressTag);
    EXPECT_EQ(spinner->geometry().center(), button->geometry().center());
    bw::viewcontroller::removeProgressFromToolbarView(&holder);
    EXPECT_FALSE(button->isHidden());
    EXPECT_EQ(bw::control::tagOf(button), 0);

    // Given the button itself.
    ASSERT_NE(bw::viewcontroller::showProgressOnToolbarView(button), nullptr);
    bw::viewcontroller::removeProgressFromToolbarView(button);
    EXPECT_FALSE(button->isHidden());
    // Neither this round nor the one before may leave a spinner behind in the holder.
    EXPECT_EQ(bw::view::firstSubviewOfClass(&holder, BWProgressSpinner::staticMetaObject), nullptr);

    // A bordered item shows the indicator as its view, and becomes a button again.
    QToolBar toolbar;
    // Without a default widget the item is a bordered one, which showProgressOnToolbarItem
    // requires.
    auto* item = new BWToolbarItem(QStringLiteral("sync"), &toolbar);
    toolbar.addAction(item);
    BWProgressSpinner* itemSpinner = bw::viewcontroller::showProgressOnToolbarItem(item);
    ASSERT_NE(itemSpinner, nullptr);
    EXPECT_EQ(item->view(), itemSpinner);
    EXPECT_EQ(bw::viewcontroller::showProgressOnToolbarItem(item), nullptr); // not bordered now
    // The spinner has taken the place of the button, so the caller passes icon, target and action
    // again to set up the bordered form.
    bw::viewcontroller::removeProgressFromToolbarItem(item, QApplication::style()->standardIcon(QStyle::SP_BrowserReload),
        &controller, QStringLiteral("refresh:"));
    EXPECT_TRUE(item->isBordered());
    EXPECT_EQ(bw::control::actionOf(item), QStringLiteral("refresh:"));
    item->trigger();
    EXPECT_EQ(controller.refreshed, 1);
}

TEST(Validators, DemoWindowOfToolbarItems)
{
    Controller controller;
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Toolbar items"));
    QToolBar* toolbar = window.addToolBar(QStringLiteral("Main"));
    toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    toolbar->setMovable(false);
    bw::toolbar::setDelegate(toolbar, &controller);

    QToolButton* refresh = toolButton(QObject::tr("Refresh"), QStringLiteral("refresh:"), &controller);
    refresh->setIcon(window.style()->standardIcon(QStyle::SP_BrowserReload));
    refresh->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    auto* refreshItem = new BWToolbarItem(QStringLiteral("refresh"), toolbar);
    refreshItem->setDefaultWidget(refresh);
    toolbar->addAction(refreshItem);

    QToolButton* remove = toolButton(QObject::tr("Delete"), QStringLiteral("deleteItems:"), &controller);
    remove->setIcon(window.style()->standardIcon(QStyle::SP_TrashIcon));
    remove->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    auto* removeItem = new BWToolbarItem(QStringLiteral("delete"), toolbar);
    removeItem->setDefaultWidget(remove);
    toolbar->addAction(removeItem);

    auto* segments = new BWSegmentedControl;
    segments->setSegments({QObject::tr("List"), QObject::tr("Grid"), QObject::tr("Columns")});
    segments->setSelectedSegment(0);
    bw::control::setActionAndTarget(segments, QStringLiteral("switchView:"), &controller);
    // The switcher goes into a plain view because validation finds a segmented control inside the
    // item's view, but not one that is the view itself.
    auto* segmentHolder = new QWidget;
    auto* segmentLayout = new QHBoxLayout(segmentHolder);
    segmentLayout->setContentsMargins(6, 0, 6, 0);
    segmentLayout->addWidget(segments);
    auto* segmentItem = new BWToolbarItem(QStringLiteral("view"), toolbar);
    segmentItem->setDefaultWidget(segmentHolder);
    toolbar->addAction(segmentItem);

    auto* sync = new BWToolbarItem(QStringLiteral("sync"), toolbar);
    sync->setText(QObject::tr("Sync"));
    toolbar->addAction(sync);
    // The returned spinner is not kept here; the check near the end finds it through the item's
    // view.
    bw::viewcontroller::showProgressOnToolbarItem(sync);

    auto* content = new QLabel(QObject::tr("Refresh is enabled, Delete is disabled by its validator,\n"
                                           "the view switcher is a segmented control and Sync shows progress."));
    content->setAlignment(Qt::AlignCenter);
    content->setMargin(24);
    window.setCentralWidget(content);
    window.resize(560, 200);
    // Validated once the items are in place and before the window appears, so the picture shows
    // their final states. No flag is changed in this test, so Refresh and the switcher are
    // accepted, and Delete is refused by its slot.
    bw::toolbar::validateVisibleItems(toolbar);
    window.show();

    EXPECT_TRUE(refreshItem->isEnabled());
    EXPECT_FALSE(removeItem->isEnabled());
    EXPECT_TRUE(segments->isEnabled());
    EXPECT_NE(qobject_cast<BWProgressSpinner*>(sync->view()), nullptr);
    // Saving the picture has to succeed, but its content is not compared; the checks above cover
    // the states.
    EXPECT_TRUE(testsupport::saveScreenshot(&window, QStringLiteral("kit_extras_toolbar_items")));
}

#include "Validators_guitest.moc"
