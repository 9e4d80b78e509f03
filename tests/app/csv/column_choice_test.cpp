// The column chooser's rules without a window: the merges with the catalogue, the drag moves, the
// drag payload, and what is loaded from and stored in the user defaults.
#include "app/csv/QVCSVColumnChoice.h"
#include "app/csv/QVCSVColumnListModel.h"

#include "platform/UserDefaults.h"

#include <gtest/gtest.h>

#include <QtCore/QMimeData>
#include <QtCore/QTemporaryDir>

namespace {

using Entries = QVCSVColumnChoice::Entries;

QVCSVColumnEntry entry(const char* keyPath, const char* description, bool enabled = true)
{
    return {QString::fromUtf8(keyPath), QString::fromUtf8(description), enabled};
}

QStringList keyPaths(const Entries& entries)
{
    QStringList keys;
    for (const QVCSVColumnEntry& e : entries)
        keys.append(e.keyPath);
    return keys;
}

QStringList letters(const char* text)
{
    return QString::fromUtf8(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

Entries entriesOf(const char* keys)
{
    Entries entries;
    for (const QString& key : letters(keys))
        entries.append({key, key.toUpper(), true});
    return entries;
}

class ColumnChoiceDefaults : public ::testing::Test {
protected:
    QTemporaryDir dir;
    platform::UserDefaults defaults{dir.filePath(QStringLiteral("Quorvel.plist"))};
};

} // namespace

TEST(ColumnChoiceMerge, TransactionColumnsKeepOrderAndChoicesAndTakeNewOnesLast)
{
    // Nothing stored: the catalogue, all enabled, in its order.
    const Entries catalogue{entry("a", "A"), entry("b", "B"), entry("c", "C")};
    EXPECT_EQ(QVCSVColumnChoice::mergedProperties({}, catalogue), catalogue);

    // The user's order and switches stay; a new key comes last, enabled; a changed header text
    // (another language) replaces the stored one in place; keys the catalogue lacks stay.
    const Entries current{entry("c", "C", false), entry("gone", "Gone", true), entry("a", "old A", false)};
    const Entries merged = QVCSVColumnChoice::mergedProperties(current, catalogue);
    const Entries expected{entry("c", "C", false), entry("gone", "Gone", true), entry("a", "A", false),
                           entry("b", "B", true)};
    EXPECT_EQ(merged, expected);

    // An offered entry that arrives switched off is appended switched on.
    EXPECT_TRUE(QVCSVColumnChoice::mergedProperties({}, {entry("x", "X", false)}).front().enabled);
    // Without a catalogue (an empty list) nothing changes.
    EXPECT_EQ(QVCSVColumnChoice::mergedProperties(current, {}), current);
}

TEST(ColumnChoiceMerge, ItemColumnsFollowTheCatalogueAndKeepTheirSwitches)
{
    const Entries catalogue{entry("name", "name"), entry("number", "number"), entry("quantity", "quantity")};
    const Entries current{entry("quantity", "Menge", false), entry("dropped", "dropped", true),
                          entry("name", "Name", true)};
    const Entries expected{entry("name", "name", true), entry("number", "number", true),
                           entry("quantity", "quantity", false)};
    EXPECT_EQ(QVCSVColumnChoice::mergedItemProperties(current, catalogue), expected);
    EXPECT_TRUE(QVCSVColumnChoice::mergedItemProperties(current, {}).isEmpty());
}

TEST(ColumnChoiceMove, FirstDraggedRowLandsBeforeTheProposedRow)
{
    struct Case {
        int from;
        int proposed;
        const char* result;
        bool moved;
    };
    const Case cases[] = {
        {0, 3, "b c a d e", true},  // below row 2, so at index 2
        {3, 0, "d a b c e", true},
        {1, 4, "a c d b e", true},
        {0, 5, "b c d e a", true},  // past the last row: last
        {0, 99, "b c d e a", true}, // a stale proposed row lands last as well
        {2, 2, "a b c d e", false}, // onto its own place
        {2, 3, "a b c d e", false}, // just below itself
        {5, 0, "a b c d e", false}, // no such row
        {-1, 0, "a b c d e", false},
        {1, -1, "a b c d e", false},
    };
    for (const Case& c : cases) {
        Entries entries = entriesOf("a b c d e");
        EXPECT_EQ(QVCSVColumnChoice::moveEntry(entries, c.from, c.proposed), c.moved) << c.from << "->" << c.proposed;
        EXPECT_EQ(keyPaths(entries), letters(c.result)) << c.from << "->" << c.proposed;
    }
}

TEST_F(ColumnChoiceDefaults, StoredListsLoadAndOkStoresThemBack)
{
    QVCSVColumnChoice choice(defaults);
    choice.loadFromUserDefaults();
    EXPECT_TRUE(choice.allProperties().isEmpty());
    EXPECT_FALSE(choice.exportOnlyUnexported());
    EXPECT_FALSE(QVCSVColumnChoice::propertiesForDefaultKey(defaults, kQVPropertiesDefaultKey));

    choice.setAllProperties({entry("gross", "gross amount", true), entry("net", "net amount", false)});
    choice.setAllItemProperties({entry("name", "name", false)});
    choice.setExportOnlyUnexported(true);
    choice.saveValuesAsUserDefaults();

    // Stored as the plain dictionaries of the user defaults.
    const QVariantList stored = defaults.objectForKey(kQVPropertiesDefaultKey).toList();
    ASSERT_EQ(stored.size(), 2);
    const QVariantMap first = stored.front().toMap();
    EXPECT_EQ(first.value(QStringLiteral("keyPath")).toString(), QStringLiteral("gross"));
    EXPECT_EQ(first.value(QStringLiteral("description")).toString(), QStringLiteral("gross amount"));
    EXPECT_TRUE(first.value(QStringLiteral("enabled")).toBool());
    EXPECT_TRUE(defaults.boolForKey(kQVExportOnlyUnexportedKey));

    // A new process reads the same back from the file.
    platform::UserDefaults reopened(dir.filePath(QStringLiteral("Quorvel.plist")));
    QVCSVColumnChoice again(reopened);
    again.loadFromUserDefaults();
    EXPECT_EQ(again.allProperties(), choice.allProperties());
    EXPECT_EQ(again.allItemProperties(), choice.allItemProperties());
    EXPECT_TRUE(again.exportOnlyUnexported());
}

TEST_F(ColumnChoiceDefaults, DamagedStoredEntriesAreReadSafely)
{
    // A missing "enabled" reads as off; elements that are no dictionaries or have no key path go.
    defaults.setObject(kQVPropertiesDefaultKey,
                       QVariantList{QVariantMap{{QStringLiteral("keyPath"), QStringLiteral("gross")},
                                                {QStringLiteral("description"), QStringLiteral("gross amount")}},
                                    QStringLiteral("not a dictionary"),
                                    QVariantMap{{QStringLiteral("description"), QStringLiteral("no key")}}});
    defaults.setObject(kQVItemPropertiesDefaultKey, QStringLiteral("not a list"));
    QVCSVColumnChoice choice(defaults);
    choice.loadFromUserDefaults();
    ASSERT_EQ(choice.allProperties().size(), 1);
    EXPECT_EQ(choice.allProperties().front(), entry("gross", "gross amount", false));
    EXPECT_TRUE(choice.allItemProperties().isEmpty());
}

TEST_F(ColumnChoiceDefaults, EmptyListHasNoCatalogueAndNoItems)
{
    QVCSVColumnChoice choice(defaults);
    choice.setAllProperties({entry("gross", "gross amount")});
    choice.setAllItemProperties({entry("name", "name")});
    choice.prepareWithTransactions({});
    // Without a catalogue both lists stay as they are (the item choices are not thrown away).
    EXPECT_EQ(keyPaths(choice.allProperties()), QStringList{QStringLiteral("gross")});
    EXPECT_EQ(keyPaths(choice.allItemProperties()), QStringList{QStringLiteral("name")});
    EXPECT_EQ(choice.itemCount(), 0u);

    defaults.setBool(kQVFixedAutomaticItemTagKey, true);
    defaults.setInteger(kQVFixedItemCountKey, 4);
    EXPECT_EQ(choice.itemCount(), 4u);
    defaults.setInteger(kQVFixedItemCountKey, -3);
    EXPECT_EQ(choice.itemCount(), 0u);
    // The preview shows as many groups as the file gets.
    defaults.setInteger(kQVFixedItemCountKey, QVCSVExport::kMaxItemGroups + 5);
    EXPECT_EQ(choice.itemCount(), quint64(QVCSVExport::kMaxItemGroups));
}

TEST_F(ColumnChoiceDefaults, DragPayloadIsRowNumbersOfTheTablesOwnType)
{
    QVCSVColumnChoice choice(defaults);
    choice.setAllProperties(entriesOf("a b c d"));
    choice.setAllItemProperties(entriesOf("x y"));
    QVCSVColumnListModel properties(choice, QVCSVColumnListModel::Kind::Properties);
    QVCSVColumnListModel items(choice, QVCSVColumnListModel::Kind::ItemProperties);

    std::unique_ptr<QMimeData> data(properties.mimeData({properties.index(2), properties.index(0)}));
    ASSERT_TRUE(data);
    EXPECT_EQ(data->formats(), QStringList{QStringLiteral("kPrivatePropertiesTableViewDataType")});
    EXPECT_EQ(data->data(QStringLiteral("kPrivatePropertiesTableViewDataType")), QByteArray("0,2"));
    EXPECT_EQ(properties.draggedRows(data.get()), (std::vector<int>{0, 2}));

    // The other table refuses it; so does this one when the rows are not its own.
    EXPECT_FALSE(items.canDropMimeData(data.get(), Qt::MoveAction, 0, 0, {}));
    EXPECT_FALSE(items.dropMimeData(data.get(), Qt::MoveAction, 0, 0, {}));
    QMimeData stale;
    stale.setData(QStringLiteral("kPrivatePropertiesTableViewDataType"), "7");
    EXPECT_FALSE(properties.canDropMimeData(&stale, Qt::MoveAction, 0, 0, {}));
    QMimeData garbage;
    garbage.setData(QStringLiteral("kPrivatePropertiesTableViewDataType"), "1,x");
    EXPECT_FALSE(properties.canDropMimeData(&garbage, Qt::MoveAction, 0, 0, {}));
    EXPECT_FALSE(properties.canDropMimeData(nullptr, Qt::MoveAction, 0, 0, {}));

    // Only the first dragged row moves; a drop onto a row lands above it.
    int changes = 0;
    QObject::connect(&properties, &QVCSVColumnListModel::columnsChanged, [&] { ++changes; });
    EXPECT_TRUE(properties.dropMimeData(data.get(), Qt::MoveAction, -1, 0, properties.index(3)));
    EXPECT_EQ(keyPaths(choice.allProperties()), letters("b c a d"));
    EXPECT_EQ(changes, 1);
    // Below the last row (row -1 without a parent): last.
    std::unique_ptr<QMimeData> second(properties.mimeData({properties.index(0)}));
    EXPECT_TRUE(properties.dropMimeData(second.get(), Qt::MoveAction, -1, 0, {}));
    EXPECT_EQ(keyPaths(choice.allProperties()), letters("c a d b"));
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(keyPaths(choice.allItemProperties()), letters("x y"));
}

TEST_F(ColumnChoiceDefaults, CheckBoxesSwitchEntries)
{
    QVCSVColumnChoice choice(defaults);
    choice.setAllItemProperties(entriesOf("x y"));
    QVCSVColumnListModel items(choice, QVCSVColumnListModel::Kind::ItemProperties);
    int changes = 0;
    QObject::connect(&items, &QVCSVColumnListModel::columnsChanged, [&] { ++changes; });
    EXPECT_EQ(items.data(items.index(1), Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(items.data(items.index(1), Qt::DisplayRole).toString(), QStringLiteral("Y"));
    EXPECT_TRUE(items.setData(items.index(1), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_FALSE(choice.allItemProperties().at(1).enabled);
    EXPECT_EQ(items.data(items.index(1), Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_EQ(changes, 1);
    // The header texts are not edited in place.
    EXPECT_FALSE(items.setData(items.index(1), QStringLiteral("other"), Qt::EditRole));
    EXPECT_FALSE(items.flags(items.index(0)).testFlag(Qt::ItemIsEditable));
}
