// The built-in smart folders of a new store.
#include "app/smartfolders/DefaultSmartFolders.h"

#include "store/entities/QVSmartFolder.h"
#include "tests/support/app/AccountTestServices.h"

#include <gtest/gtest.h>

using app::smartfolders::DefaultSmartFolders;

namespace {

// Turns each folder into "id|name|predicate" and sorts the lines, so the comparison does not
// depend on fetch order. A folder without a predicate ends in an empty part, and a failed fetch
// yields its message as the only line, which then shows up in the test's output.
QStringList foldersAsText(store::ManagedObjectContext& context)
{
    QStringList text;
    auto folders = QVSmartFolder::allSmartFoldersInManagedObjectContext(context);
    if (!folders)
        return {folders.error().message};
    for (const auto& folder : folders.value())
        text << folder->uniqueID() + u'|' + folder->name() + u'|' + (folder->predicate() ? folder->predicate()->toString() : QString());
    text.sort();
    return text;
}

} // namespace

TEST(DefaultSmartFolders, ThreeAreInsertedUnsavedAndOnlyOnce)
{
    testsupport::AccountTestServices services(false);
    store::ManagedObjectContext& context = *services.context;
    auto created = DefaultSmartFolders::createDefaultSmartFolders(context);
    ASSERT_TRUE(created);
    EXPECT_EQ(created.value(), 3);
    // Pending changes show that the folders were inserted but that saving is left to the caller.
    EXPECT_TRUE(context.hasChanges());
    const QStringList expected{QStringLiteral("builtin 1|last 7 Days|ageInDays <= 7"),
                               QStringLiteral("builtin 2|last 14 days|ageInDays <= 14"),
                               QStringLiteral("builtin 3|last 30 Days|ageInDays <= 30")};
    EXPECT_EQ(foldersAsText(context), expected);

    // The unsaved ones count already; saved, they still do.
    EXPECT_EQ(DefaultSmartFolders::createDefaultSmartFolders(context).value(), 0);
    ASSERT_TRUE(context.save());
    EXPECT_EQ(DefaultSmartFolders::createDefaultSmartFolders(context).value(), 0);
    // Comparing the full text again catches a later call that changed a folder while still
    // reporting 0.
    EXPECT_EQ(foldersAsText(context), expected);
}

TEST(DefaultSmartFolders, AnyFolderNamedBuiltinKeepsTheSetAsTheUserLeftIt)
{
    struct Case {
        QString existingID;
        int inserted;
    } cases[] = {
        {QStringLiteral("builtin 2"), 0},           // the user deleted the other two
        {QStringLiteral("my builtin copy"), 0},     // "contains", as the stored folders were always found
        {QStringLiteral("9F3C-USER-FOLDER"), 3},    // a folder of the user's own is no built-in one
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.existingID.toStdString());
        // New services for each case, so that folders inserted for one cannot count as existing
        // ones in the next.
        testsupport::AccountTestServices services(false);
        auto folder = services.context->insertNewObject<QVSmartFolder>();
        folder->setUniqueID(c.existingID);
        folder->setName(QStringLiteral("kept"));
        // Saved first, so the call meets a folder that is already in the store, as it would in a
        // later session.
        ASSERT_TRUE(services.context->save());
        auto created = DefaultSmartFolders::createDefaultSmartFolders(*services.context);
        ASSERT_TRUE(created);
        EXPECT_EQ(created.value(), c.inserted);
        // The folder made above must survive in every case: the total is 1 when nothing is added
        // and 4 when the three are.
        EXPECT_EQ(services.smartFolderCount(), 1 + c.inserted);
    }
}
