/*
 * Checks the kit's small helpers for text, numbers, collections, errors, value transformers,
 * bundle information and the single-instance lock, mostly with tables of input and expected
 * output. There is no fixture, so a test that changes shared state, such as the assertion handler,
 * the transformer registry or the resource folder, undoes the change in its own body.
 */
#include "kit/BWError.h"
#include "kit/BWValueTransformer.h"
#include "kit/BundleExtensions.h"
#include "kit/CollectionExtensions.h"
#include "kit/NumberExtensions.h"
#include "kit/StringExtensions.h"
#include "kit/WorkspaceExtensions.h"
#include "platform/Assert.h"
#include "platform/Bundle.h"
#include "platform/UserDefaults.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtCore/QTemporaryDir>

namespace str = bw::string;

TEST(StringExtensions, CsvSafeText)
{
    struct Case {
        QString input;
        QString expected;
    };
    // Comma and semicolon become an underscore, a double quote becomes two apostrophes and a tab
    // four spaces. Line breaks vanish without a space in their place, so "line one" and "line two"
    // run together. A leading equals sign is left as it is.
    const Case cases[] = {
        {"a,b\"c\td;e\r\nf", "a_b''c    d_ef"},
        {"plain text", "plain text"},
        {"", ""},
        {"\"\"", "''''"},
        {"\r\r\n\n", ""},
        {"line one\nline two", "line oneline two"},
        {"=SUM(A1)", "=SUM(A1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input.toStdString());
        EXPECT_EQ(str::stringByRemovingCSVUnsafeCharacters(c.input), c.expected);
    }
    EXPECT_EQ(str::stringByRemovingCarriageReturnAndLineFeed("a\r\nb\rc\nd"), "abcd");
}

TEST(StringExtensions, CdataSectionsNeverHoldTheEndMarker)
{
    struct Case {
        QString input;
        QString expected;
    };
    // The text is split at "]]"; the pieces go into sections and the pairs stay between them as
    // plain text. "x]]>y" gives the pieces "x" and ">y" with a bare "]]" in the middle, so no
    // section can hold "]]>". Empty pieces get no section, which is why "]]]]" comes back
    // unchanged.
    const Case cases[] = {
        {"x]]>y", "<![CDATA[x]]>]]<![CDATA[>y]]>"},
        {"plain & <b>", "<![CDATA[plain & <b>]]>"},
        {"", ""},
        {"]]", "]]"},
        {"]]]]", "]]]]"},
        {"a]]b]]c", "<![CDATA[a]]>]]<![CDATA[b]]>]]<![CDATA[c]]>"},
        {"]]>", "]]<![CDATA[>]]>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input.toStdString());
        EXPECT_EQ(str::cdataString(c.input), c.expected);
    }
}

TEST(StringExtensions, UuidRemovalAndCaseInsensitiveEquality)
{
    const QString a = str::UUID();
    // Capital hex digits in groups of 8, 4, 4, 4 and 12.
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$").match(a).hasMatch()) << a.toStdString();
    EXPECT_NE(a, str::UUID());

    EXPECT_EQ(str::stringByRemovingCharactersInSet("a-b c-d", "- "), "abcd");
    // The set may also be given as a predicate on characters.
    EXPECT_EQ(str::stringByRemovingCharactersInSet("a1b2", [](QChar c) { return c.isDigit(); }), "ab");
    EXPECT_EQ(str::stringByRemovingCharactersInSet("", "x"), "");

    EXPECT_TRUE(str::isEqualToStringIgnoringCase("Completed", "COMPLETED"));
    EXPECT_TRUE(str::isEqualToStringIgnoringCase("", ""));
    EXPECT_FALSE(str::isEqualToStringIgnoringCase("a", "b"));
    // Null and empty count as different here, although the == of QString treats them as equal.
    EXPECT_FALSE(str::isEqualToStringIgnoringCase("", QString()));
}

TEST(NumberExtensions, InterpretsBooleanText)
{
    struct Case {
        QString text;
        bool defaultBool;
        bool expected;
    };
    // Letter case doesn't matter. Empty and null text mean false even when the default is true;
    // the default is used only for text that isn't recognised. That includes "2" and " yes", since
    // spaces aren't trimmed.
    const Case cases[] = {
        {"TRUE", false, true}, {"Yes", false, true}, {"1", false, true},   {"0", true, false},
        {"no", true, false},   {"False", true, false}, {"", true, false},  {QString(), true, false},
        {"maybe", true, true}, {"maybe", false, false}, {"2", true, true}, {" yes", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString() + (c.defaultBool ? " default YES" : " default NO"));
        EXPECT_EQ(bw::number::numberWithBoolByInterpretingString(c.text, c.defaultBool), c.expected);
    }
    // Without a second argument the default is false.
    EXPECT_FALSE(bw::number::numberWithBoolByInterpretingString("maybe"));
}

TEST(CollectionExtensions, FirstObjectWithValueForKey)
{
    const QVariantMap a{{"id", "A"}, {"n", 1}};
    const QVariantMap b{{"id", "B"}, {"n", 2}};
    const QVariantMap b2{{"id", "B"}, {"n", 3}};
    const QVariantMap noId{{"n", 4}};
    const QVariantList list{noId, a, b, b2};
    // Two entries have id B and differ in n, so comparing with the whole map proves that the first
    // in list order is returned. The entry without an id is passed over.
    EXPECT_EQ(bw::array::firstObjectWithValueForKey(list, "id", "B"), QVariant(b));
    EXPECT_EQ(bw::array::firstObjectWithValueForKey(list, "n", 1), QVariant(a));
    EXPECT_EQ(bw::array::firstObjectWithValueForKey(list, "id", "C"), std::nullopt);
    // An invalid value finds nothing, not even the entry that lacks the key.
    EXPECT_EQ(bw::array::firstObjectWithValueForKey(list, "id", QVariant()), std::nullopt);
    EXPECT_EQ(bw::array::firstObjectWithValueForKey({}, "id", "A"), std::nullopt);
}

TEST(CollectionExtensions, DeepCopiesAreIndependentAtEveryLevel)
{
    const QVariantMap original{{"list", QVariantList{1, QVariantMap{{"inner", QVariantList{"x"}}}}}, {"s", "text"}};
    QVariantMap copy = bw::dictionary::bxMakeMutableDictionaryDeep(original);
    EXPECT_EQ(copy, original);
    // toList and toMap return copies, so a change deep inside has to be written back level by
    // level: inner into list, then list into copy.
    QVariantList list = copy["list"].toList();
    QVariantMap inner = list[1].toMap();
    inner["inner"] = QVariantList{"changed"};
    list[1] = inner;
    copy["list"] = list;
    // The original still holds "x", so the nested containers aren't shared with the copy.
    EXPECT_EQ(original["list"].toList()[1].toMap()["inner"], QVariant(QVariantList{"x"}));
    EXPECT_EQ(bw::array::bxMakeMutableArrayDeep(QVariantList{original}), QVariantList{original});
}

TEST(BWError, KitErrorHasDomainCodeAndMessage)
{
    const BWError error = bw::error::bw_errorWithLocalizedDescription("Could not copy the store.");
    EXPECT_EQ(error.domain, "com.brasswick.error.bwkit");
    EXPECT_EQ(error.code, 0);
    EXPECT_EQ(error.localizedDescription, "Could not copy the store.");

    std::vector<platform::AssertionFailure> failures;
    // The handler refers to the local vector, so it must be gone before the vector is.
    auto previous = platform::setAssertionHandler([&](const platform::AssertionFailure& f) { failures.push_back(f); });
    bw::error::bw_errorWithLocalizedDescription(QString());
    // Put back before the first ASSERT, which would leave the test at once and skip it.
    platform::setAssertionHandler(previous);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].file, "BWError");
    EXPECT_EQ(failures[0].message, "Invalid parameter not satisfying: !message.isNull()");
}

TEST(BWCSVSaveValueTransformer, SanitisesStringsAndDropsEverythingElse)
{
    // Transformers are registered and looked up by name.
    BWValueTransformer::setValueTransformer(std::make_shared<BWCSVSaveValueTransformer>(), "QVCSVSaveTransformer");
    const auto transformer = BWValueTransformer::valueTransformerForName("QVCSVSaveTransformer");
    ASSERT_TRUE(transformer);
    EXPECT_EQ(transformer->transformedValueClass(), QMetaType::fromType<QString>());
    EXPECT_FALSE(transformer->allowsReverseTransformation());
    EXPECT_EQ(transformer->transformedValue(QStringLiteral("a,b;\"c\"\n")), QVariant(QStringLiteral("a_b_''c''")));
    // Values that aren't strings, a number and a string list among them, give an invalid variant
    // and are not turned into text.
    EXPECT_FALSE(transformer->transformedValue(42).isValid());
    EXPECT_FALSE(transformer->transformedValue(QVariant()).isValid());
    EXPECT_FALSE(transformer->transformedValue(QStringList{"a"}).isValid());
    // Registering null removes the name, so the entry doesn't stay for other tests.
    BWValueTransformer::setValueTransformer(nullptr, "QVCSVSaveTransformer");
    EXPECT_FALSE(BWValueTransformer::valueTransformerForName("QVCSVSaveTransformer"));
}

TEST(BundleExtensions, InfoDictionaryValues)
{
    using bw::bundle::BundleInfo;
    const QVariantMap plain{{"CFBundleName", "Quorvel"},
                            {"CFBundleDisplayName", "Quorvel Plain"},
                            {"CFBundleShortVersionString", "2.4"},
                            {"CFBundleVersion", "57"}};
    // The second member is the localized dictionary, empty here, so lookups fall back to the plain
    // one.
    const BundleInfo withoutLocalized{plain, {}};
    EXPECT_EQ(bw::bundle::versionString(withoutLocalized), "2.4");
    EXPECT_EQ(bw::bundle::bundleVersion(withoutLocalized), "57");
    // The short version, with the build number in parentheses.
    EXPECT_EQ(bw::bundle::versionInfo(withoutLocalized), "2.4 (57)");
    EXPECT_EQ(bw::bundle::bundleName(withoutLocalized), "Quorvel");
    // Without a localized display name the bundle name is shown (the plain display name is not used).
    EXPECT_EQ(bw::bundle::bundleDisplayName(withoutLocalized), "Quorvel");
    EXPECT_FALSE(bw::bundle::localizedOrNonLocalizedInfoDictionaryValueForKey(withoutLocalized, "Missing").isValid());

    // The localized dictionary overrides the display name and the short version. It holds a build
    // number too, 99, to show that this key is read from the plain dictionary alone.
    const BundleInfo localized{plain, {{"CFBundleDisplayName", "Quorvel DE"},
                                       {"CFBundleShortVersionString", "2.4 de"},
                                       {"CFBundleVersion", "99"}}};
    EXPECT_EQ(bw::bundle::bundleDisplayName(localized), "Quorvel DE");
    EXPECT_EQ(bw::bundle::versionString(localized), "2.4 de");
    EXPECT_EQ(bw::bundle::bundleVersion(localized), "57"); // plain only
    // The folder takes the plain bundle name, not the localized "Quorvel DE", so it stays the same
    // when the language changes.
    EXPECT_TRUE(bw::bundle::applicationSupportFolder(localized).endsWith("/Quorvel"));
}

TEST(BundleExtensions, ReadsTheLocalizedInfoPlistOfTheFirstLanguageThatHasOne)
{
    QTemporaryDir dir;
    // Must return void, because ASSERT_TRUE leaves by a plain return; that ends only this lambda,
    // not the test.
    auto write = [&](const QString& name, const QVariantMap& content) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(platform::writeXmlPropertyList(content));
    };
    write("Info.plist", {{"CFBundleName", "Quorvel"}, {"CFBundleVersion", "57"}, {"CFBundleShortVersionString", "1.0"}});
    write("InfoPlist_de.plist", {{"CFBundleDisplayName", "Quorvel (de)"}});
    // The language goes into the file name with an underscore in place of the hyphen, so "fr-CH"
    // is looked up as fr_CH.
    write("InfoPlist_fr_CH.plist", {{"CFBundleDisplayName", "Quorvel (fr-CH)"}});
    EXPECT_EQ(bw::bundle::localizedInfoDictionary(dir.path(), {"fr-CH", "de"}).value("CFBundleDisplayName"), "Quorvel (fr-CH)");
    // There is no file for de-AT, so the region is dropped and de is used.
    EXPECT_EQ(bw::bundle::localizedInfoDictionary(dir.path(), {"de-AT"}).value("CFBundleDisplayName"), "Quorvel (de)");
    // Languages are tried in order, and one without a file is passed over. If none has a file, the
    // result is an empty dictionary.
    EXPECT_EQ(bw::bundle::localizedInfoDictionary(dir.path(), {"it", "de"}).value("CFBundleDisplayName"), "Quorvel (de)");
    EXPECT_TRUE(bw::bundle::localizedInfoDictionary(dir.path(), {"it"}).isEmpty());

    // From here on the main bundle reads its Info.plist from the temporary folder.
    platform::Bundle::setResourceFolderForTests(dir.path());
    const auto info = bw::bundle::infoOf(platform::Bundle::mainBundle(), {"de"});
    EXPECT_EQ(bw::bundle::bundleDisplayName(info), "Quorvel (de)");
    EXPECT_EQ(bw::bundle::versionInfo(info), "1.0 (57)");
    // No Italian file exists, so the name comes from the plain CFBundleName.
    EXPECT_EQ(bw::bundle::bundleDisplayName(bw::bundle::infoOf(platform::Bundle::mainBundle(), {"it"})), "Quorvel");
    // The folder is deleted with dir at the end of the test, so the override has to go first.
    platform::Bundle::setResourceFolderForTests(QString());
}

TEST(WorkspaceExtensions, AnotherHolderOfTheLockMeansAlreadyRunning)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Quorvel.lock");
    platform::SingleInstanceLock mine(path);
    // The question itself takes the lock, and mine holds it from here on.
    EXPECT_FALSE(bw::workspace::amIAlreadyRunning(mine));
    EXPECT_FALSE(bw::workspace::amIAlreadyRunning(mine)); // asking again changes nothing
    platform::SingleInstanceLock second(path);
    // The second object uses the same path while mine is still alive, so it can't get the lock.
    // Being in the same process doesn't help it.
    EXPECT_TRUE(bw::workspace::amIAlreadyRunning(second));
}
