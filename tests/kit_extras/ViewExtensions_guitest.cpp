/*
 * Runs the view, control, menu and toolbar helpers against real Qt widgets, so a QApplication has
 * to exist before the tests start. Each test builds its own small widget tree, menu or model,
 * calls the helpers, and reads the outcome back through plain Qt getters such as geometry, text,
 * shortcut or checked state. One test swaps the assertion handler to collect messages and puts the
 * previous one back before it looks at them. Order matters in places: windows are shown before
 * live resizing or visibility is tested, and a binding is made before it is updated or removed.
 */
#include "kit/MenuExtensions.h"
#include "kit_extras/widgets/ControlActions.h"
#include "kit_extras/widgets/ControlBindings.h"
#include "kit_extras/widgets/MenuToolbarExtras.h"
#include "kit_extras/widgets/ViewExtensions.h"
#include "kit_extras/widgets/WindowShake.h"
#include "platform/Assert.h"
#include "platform/Log.h"

#include <gtest/gtest.h>

#include <QtCore/QPropertyAnimation>
#include <QtGui/QAction>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QVBoxLayout>

using namespace bw::view;

namespace {

// A source object for the binding test, with a notifying string and a nested object to follow in a
// key path. Because Q_OBJECT stands in a source file, the .moc include at the end of the file has
// to stay, or the meta-object code is not linked.
class Model : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QObject* child READ child CONSTANT)
public:
    QString name() const { return m_name; }
    void setName(const QString& name)
    {
        // The signal is emitted even when the name is unchanged, and only after the field is set,
        // so a listener that reads the property back gets the new value.
        m_name = name;
        emit nameChanged();
    }
    QObject* child() const { return m_child; }
    // Not owned: the test points it at another object on its stack. The property is declared
    // CONSTANT, so it has to be set before a binding follows it.
    Model* m_child = nullptr;

signals:
    void nameChanged();

private:
    QString m_name;
};

} // namespace

TEST(ViewExtensions, FindingViews)
{
    QWidget root;
    auto* frame = new QFrame(&root);
    auto* a = new QWidget(frame);
    auto* a1 = new QPushButton(a);
    auto* b = new QFrame(frame);
    auto* lineEdit = new QLineEdit(frame);

    // The order is depth first, with a parent before its children and siblings in creation order.
    // That is why a1 comes directly after a and before b.
    EXPECT_EQ(allSubviewsDeep(frame), (QList<QWidget*>{a, a1, b, lineEdit}));
    EXPECT_EQ(allSubviewsDeep(&root), (QList<QWidget*>{frame, a, a1, b, lineEdit}));
    EXPECT_EQ(enclosingViewOfClass(a1, QFrame::staticMetaObject), frame);
    EXPECT_EQ(enclosingViewOfClass(b, QFrame::staticMetaObject), frame); // never the view itself
    EXPECT_EQ(enclosingViewOfClass(frame, QFrame::staticMetaObject), nullptr);
    EXPECT_EQ(enclosingViewOfClass(nullptr, QFrame::staticMetaObject), nullptr);
    // The class has to match exactly: a is a plain QWidget and is found, while the first exact
    // QFrame below frame is b. The KindOfClass variant further down also accepts subclasses.
    EXPECT_EQ(firstSubviewOfClass(frame, QWidget::staticMetaObject), a);
    EXPECT_EQ(firstSubviewOfClass(frame, QFrame::staticMetaObject), b);
    EXPECT_EQ(firstSubviewOfClass(&root, QWidget::staticMetaObject), nullptr); // a QFrame is a subclass
    EXPECT_EQ(firstSubviewThatIsKindOfClass(&root, QWidget::staticMetaObject), frame);
    // The line edit is a sibling of a and not below it, so the search has to come back empty.
    EXPECT_EQ(firstSubviewThatIsKindOfClass(a, QLineEdit::staticMetaObject), nullptr);
}

TEST(ViewExtensions, CentringMeasuringAndPinning)
{
    QWidget root;
    root.resize(200, 100);
    auto* child = new QWidget(&root);
    child->resize(50, 20);
    centerInSuperviewFrame(child);
    // Half of the space left over on each side: (200 - 50) / 2 = 75 and (100 - 20) / 2 = 40.
    EXPECT_EQ(child->pos(), QPoint(75, 40));
    QWidget orphan;
    orphan.resize(10, 4);
    centerInSuperviewFrame(&orphan);
    // Without a parent the surrounding size counts as zero, which gives (0 - 10) / 2 = -5 and (0 -
    // 4) / 2 = -2.
    EXPECT_EQ(orphan.pos(), QPoint(-5, -2));

    QWidget area;
    EXPECT_EQ(areaOccupiedBySubviews(&area), QSizeF(0, 0));
    auto* one = new QWidget(&area);
    one->setGeometry(10, 10, 20, 20);
    auto* two = new QWidget(&area);
    two->setGeometry(40, 5, 10, 10);
    auto* hidden = new QWidget(&area);
    hidden->setGeometry(0, 0, 300, 300);
    hidden->hide();
    // The size is that of the box around both visible children, not measured from the origin: x
    // runs from 10 to 50 and y from 5 to 30, hence 40 by 25. The hidden child would have made it
    // 300 by 300.
    EXPECT_EQ(areaOccupiedBySubviews(&area), QSizeF(40, 25));

    platform::LogCapture log;
    // A null subview is logged and otherwise ignored; the capture has to exist before the call to
    // see the message.
    fillWithSubview(&root, nullptr);
    EXPECT_TRUE(log.contains(QStringLiteral("fillWithSubview: not calling fillWithSubview to prevent crash")));
    // Qt delivers resize events at once only to a visible widget. On a hidden one they wait until
    // it is shown, and the geometry checks after each resize would see old values.
    root.show();
    // Made without a parent on purpose: fillWithSubview has to adopt it, and from then on root
    // owns it.
    auto* pinned = new QWidget;
    fillWithSubview(&root, pinned, QMargins(4, 2, 6, 8));
    EXPECT_EQ(pinned->parentWidget(), &root);
    // The margins are left 4, top 2, right 6 and bottom 8, so 200 - 4 - 6 = 190 and 100 - 2 - 8 =
    // 90. After the resize to 300 by 200 the same sum gives 290 by 190.
    EXPECT_EQ(pinned->geometry(), QRect(4, 2, 190, 90));
    root.resize(300, 200);
    EXPECT_EQ(pinned->geometry(), QRect(4, 2, 290, 190));
    removeConstraintsWithSuperview(pinned);
    QApplication::processEvents();
    root.resize(100, 100);
    // Once unpinned, the child keeps its last geometry although the parent is now smaller than the
    // child.
    EXPECT_EQ(pinned->geometry(), QRect(4, 2, 290, 190));

    removeAllSubviews(&root);
    EXPECT_TRUE(subviews(&root).isEmpty());
    removeAllSubviewsWithoutNeedingDisplay(&area);
    EXPECT_TRUE(subviews(&area).isEmpty());
}

TEST(ViewExtensions, TopmostResponder)
{
    QWidget window;
    window.resize(200, 200);
    auto* low = new QLineEdit(&window);
    low->setGeometry(10, 150, 100, 20);
    auto* high = new QLineEdit(&window);
    high->setGeometry(10, 20, 100, 20);
    auto* label = new QWidget(&window); // takes no focus
    label->setGeometry(10, 0, 100, 10);
    auto* onTheBottomEdge = new QSpinBox(&window);
    onTheBottomEdge->setGeometry(0, 180, 50, 20);
    window.show();

    // The smallest y decides and not the creation order: high lies at 20 and low at 150, though
    // low was made first.
    EXPECT_EQ(topmostResponderWithClasses(&window, {&QLineEdit::staticMetaObject}), high);
    EXPECT_EQ(topmostResponderWithClasses(&window, {}), nullptr);
    // The spin box ends at 180 + 20 = 200, exactly the window's height, and a view touching the
    // bottom edge is passed over.
    EXPECT_EQ(topmostResponderWithClasses(&window, {&QSpinBox::staticMetaObject}), nullptr);
    high->hide();
    // Every widget is a QWidget, so only the other rules choose here: the label has no focus, high
    // is hidden and the spin box touches the edge, which leaves low.
    EXPECT_EQ(topmostResponderWithClasses(&window, {&QWidget::staticMetaObject}), low);
}

TEST(ViewExtensions, ShakingEndsWhereItStarted)
{
    QWidget window;
    window.setGeometry(100, 100, 400, 200);
    window.show();
    const QPoint start = window.pos();
    QPropertyAnimation* animation = bw::window::shakeWindow(&window);
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(animation->duration(), 250);
    // Setting the time by hand moves the window without an event loop or waiting. With a width of
    // 400, 1.25 % is 5 pixels.
    animation->setCurrentTime(50); // first key frame: 1.25 % of the width to the left
    EXPECT_EQ(window.pos(), start - QPoint(5, 0));
    animation->setCurrentTime(250);
    EXPECT_EQ(window.pos(), start);
    EXPECT_EQ(bw::window::shakeWindow(nullptr), nullptr);
}

TEST(ViewExtensions, BindingsAreReadAfresh)
{
    Model model;
    Model inner;
    model.m_child = &inner;
    inner.setName(QStringLiteral("inner"));
    model.setName(QStringLiteral("first"));
    QLineEdit field;
    bw::control::bind(&field, QStringLiteral("text"), {&model, QStringLiteral("name"), {}});
    EXPECT_EQ(field.text(), QStringLiteral("first"));
    model.setName(QStringLiteral("second"));
    EXPECT_EQ(field.text(), QStringLiteral("second"));

    // Text set on the field does not travel back to the model, so the update that follows brings
    // back "second".
    field.setText(QStringLiteral("typed"));
    bw::control::updateBinding(&field, QStringLiteral("text"));
    EXPECT_EQ(field.text(), QStringLiteral("second"));
    ASSERT_TRUE(bw::control::infoForBinding(&field, QStringLiteral("text")));

    // The dotted path is followed through the child property to the inner model. The field now
    // carries two bindings under different names, and removing one must not depend on the other.
    bw::control::bind(&field, QStringLiteral("placeholderText"), {&model, QStringLiteral("child.name"), {}});
    EXPECT_EQ(field.placeholderText(), QStringLiteral("inner"));

    bw::control::updateBindingIfInUse(&field, QStringLiteral("toolTip")); // not bound: nothing
    EXPECT_TRUE(field.toolTip().isEmpty());
    bw::control::unbind(&field, QStringLiteral("text"));
    model.setName(QStringLiteral("third"));
    // After unbind the model's change no longer arrives and the field keeps the last value it was
    // given.
    EXPECT_EQ(field.text(), QStringLiteral("second"));

    QStringList messages;
    // The handler captures messages by reference, so the previous one is put back before the test
    // ends and the list goes away. Each of the three calls below with an empty binding name must
    // report exactly one failure.
    const auto previous = platform::setAssertionHandler(
        [&](const platform::AssertionFailure& failure) { messages.append(failure.message); });
    bw::control::bind(&field, QString(), {&model, QStringLiteral("name"), {}});
    bw::control::updateBinding(&field, QString());
    bw::control::updateBindingIfInUse(&field, QString());
    platform::setAssertionHandler(previous);
    EXPECT_EQ(messages.size(), 3);
    EXPECT_EQ(messages.value(0), QStringLiteral("Invalid parameter not satisfying: 0 < [inBinding length]"));
}

TEST(MenuExtras, AddingFindingAndRemovingItems)
{
    QObject target;
    QMenu menu;
    EXPECT_EQ(bw::menu::lastItem(&menu), nullptr);
    // A title already taken gets one more space for each clash, so three items called Open stay
    // distinct while looking alike. A capital key letter means Shift: "o" becomes Ctrl+O and "O"
    // becomes Ctrl+Shift+O.
    QAction* open = bw::menu::addItemWithUniqueTitle(&menu, QStringLiteral("Open"), QStringLiteral("open:"), QStringLiteral("o"));
    QAction* again = bw::menu::addItemWithUniqueTitle(&menu, QStringLiteral("Open"), QStringLiteral("open:"), QString());
    QAction* third = bw::menu::addItemWithUniqueTitle(&menu, QStringLiteral("Open"), QStringLiteral("open:"), QStringLiteral("O"));
    EXPECT_EQ(open->text(), QStringLiteral("Open"));
    EXPECT_EQ(again->text(), QStringLiteral("Open "));
    EXPECT_EQ(third->text(), QStringLiteral("Open  "));
    EXPECT_EQ(open->shortcut(), QKeySequence(QStringLiteral("Ctrl+O")));
    EXPECT_EQ(third->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+O")));
    EXPECT_EQ(bw::menu::lastItem(&menu), third);

    QAction* tagged = bw::menu::addItemWithTitle(&menu, QStringLiteral("Export"), QStringLiteral("export:"),
        QString(), 42, &target, 2);
    EXPECT_EQ(bw::control::tagOf(tagged), 42);
    EXPECT_EQ(bw::menu::targetOf(tagged), &target);
    EXPECT_EQ(tagged->property("bwIndentationLevel").toInt(), 2);

    QMenu* sub = menu.addMenu(QStringLiteral("More"));
    // The submenu's own entry and an item two levels down share one action name, to show that the
    // search looks inside a submenu before it considers the entry that opens it.
    bw::menu::setActionAndTarget(sub->menuAction(), QStringLiteral("deep:"), nullptr);
    QMenu* subsub = sub->addMenu(QStringLiteral("Even more"));
    QAction* deep = subsub->addAction(QStringLiteral("Deep"));
    bw::menu::setActionAndTarget(deep, QStringLiteral("deep:"), nullptr);
    EXPECT_EQ(bw::menu::itemWithActionDeep(&menu, QStringLiteral("deep:")), deep); // inside wins
    EXPECT_EQ(bw::menu::itemWithActionDeep(&menu, QStringLiteral("export:")), tagged);
    EXPECT_EQ(bw::menu::itemWithActionDeep(&menu, QStringLiteral("none:")), nullptr);

    // Both names are listed, but only items without a target are removed, so the Export item
    // stays.
    bw::menu::removeItemsWithActions(&menu, {QStringLiteral("export:"), QStringLiteral("open:")});
    EXPECT_TRUE(menu.actions().contains(tagged)); // it has a target
    EXPECT_FALSE(menu.actions().contains(open));
}

TEST(ToolbarExtras, IdentifiersTagsAndPopUps)
{
    QToolBar toolbar;
    QAction* general = toolbar.addAction(QStringLiteral("General"));
    // The object name serves as the toolbar item's identifier, and the tag is a separate number
    // used for selecting.
    general->setObjectName(QStringLiteral("general"));
    general->setCheckable(true);
    bw::control::setTag(general, 1);
    QAction* update = toolbar.addAction(QStringLiteral("Update"));
    update->setObjectName(QStringLiteral("update"));
    update->setCheckable(true);
    bw::control::setTag(update, 2);

    EXPECT_EQ(bw::toolbar::itemWithIdentifier(&toolbar, QStringLiteral("update")), update);
    EXPECT_EQ(bw::toolbar::itemWithIdentifier(&toolbar, QStringLiteral("none")), nullptr);
    EXPECT_TRUE(bw::toolbar::selectItemWithTag(&toolbar, 2));
    EXPECT_EQ(bw::toolbar::selectedItemIdentifier(&toolbar), QStringLiteral("update"));
    EXPECT_TRUE(update->isChecked());
    // An unknown tag returns false and leaves the earlier selection alone.
    EXPECT_FALSE(bw::toolbar::selectItemWithTag(&toolbar, 9));
    EXPECT_EQ(bw::toolbar::selectedItemIdentifier(&toolbar), QStringLiteral("update"));

    QComboBox popUp;
    popUp.addItem(QStringLiteral("EUR"), QStringLiteral("EUR"));
    popUp.addItem(QStringLiteral("USD"), QStringLiteral("USD"));
    bw::popupbutton::selectItemRepresentingObject(&popUp, QStringLiteral("USD"));
    EXPECT_EQ(popUp.currentIndex(), 1);
    // Unlike the toolbar, the pop-up drops its selection when no item carries the object, so the
    // index goes from 1 to -1.
    bw::popupbutton::selectItemRepresentingObject(&popUp, QStringLiteral("CHF"));
    EXPECT_EQ(popUp.currentIndex(), -1);
}

#include "ViewExtensions_guitest.moc"
