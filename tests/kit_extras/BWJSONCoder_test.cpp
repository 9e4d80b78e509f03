/*
 * Archives values to JSON and reads them back, checking the stored key format, the round trip and
 * the refusal of bad data. A value's type travels in its key, as in _str_title, and the reader
 * uses that tag to rebuild strings, numbers, lists, maps, sets and objects of registered classes.
 * Note is the sample class: the archiver calls its encodeWithCoder, and the reader finds its
 * factory in a registry handed to each call. Reading reports problems through the result's error,
 * while archiving returns no data.
 */
#include "kit_extras/json/BWJSONArchiver.h"
#include "kit_extras/json/BWJSONUnarchiver.h"
#include "platform/Assert.h"
#include "platform/Log.h"

#include <gtest/gtest.h>

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <limits>

namespace {

// The two coder methods must agree on every key and on the kind of value behind it, so a new field
// needs a line in both.
class Note : public BWCoding {
public:
    QString title;
    int count = 0;
    qint64 big = 0;
    double ratio = 0;
    bool done = false;
    QVariant attachment;

    QString codingClassName() const override { return QStringLiteral("Note"); }
    void encodeWithCoder(BWJSONArchiver& coder) const override
    {
        // Objects and scalars are stored differently: this one goes under the tagged key
        // _str_title, whereas the int below goes under plain count.
        coder.encodeObject(title, QStringLiteral("title"));
        coder.encodeInt(count, QStringLiteral("count"));
        coder.encodeInt64(big, QStringLiteral("big"));
        coder.encodeDouble(ratio, QStringLiteral("ratio"));
        coder.encodeBool(done, QStringLiteral("done"));
        coder.encodeObject(attachment, QStringLiteral("attachment"));
    }
    // The static form lets the registry hold it as a factory: the reader can create a Note from a
    // tag without knowing the class.
    static BWCodingPtr initWithCoder(BWJSONUnarchiver& coder)
    {
        auto note = std::make_shared<Note>();
        note->title = coder.decodeObjectForKey(QStringLiteral("title")).toString();
        note->count = coder.decodeIntForKey(QStringLiteral("count"));
        note->big = coder.decodeInt64ForKey(QStringLiteral("big"));
        note->ratio = coder.decodeDoubleForKey(QStringLiteral("ratio"));
        note->done = coder.decodeBoolForKey(QStringLiteral("done"));
        note->attachment = coder.decodeObjectForKey(QStringLiteral("attachment"));
        return note;
    }
};

BWJSONClassRegistry noteRegistry()
{
    BWJSONClassRegistry registry;
    EXPECT_TRUE(registry.registerClass(QStringLiteral("Note"), &Note::initWithCoder));
    return registry;
}

QJsonObject archive(const QVariant& root)
{
    const std::optional<QByteArray> data = BWJSONArchiver::archivedDataWithRootObject(root);
    // After a failure the helper still returns an empty object, which is also what a null root
    // gives. This expectation is what keeps the two apart.
    EXPECT_TRUE(data);
    EXPECT_FALSE(data.value_or(QByteArray()).contains('\n')); // compact
    return QJsonDocument::fromJson(data.value_or(QByteArray())).object();
}

BWJSONUnarchiver::Result unarchive(const QByteArray& json)
{
    return BWJSONUnarchiver::unarchiveObjectWithData(json, noteRegistry());
}

TEST(JSONCoder, WritesTaggedKeys)
{
    // The whole result is
    // {"_dict_root":{"_arr_b":{"_num_000000":1,"_num_000001":2},"_str_a":"x"}}. A list becomes an
    // object whose keys carry the index, padded to six digits, so that each element can have its
    // own tag.
    const QVariantMap dict{{"a", QStringLiteral("x")}, {"b", QVariantList{1, 2}}};
    const QJsonObject top = archive(dict);
    EXPECT_EQ(top.keys(), QStringList{"_dict_root"});
    const QJsonObject root = top.value("_dict_root").toObject();
    // QJsonObject sorts its keys, so _arr_b comes before _str_a whatever order they were written
    // in.
    EXPECT_EQ(root.keys(), (QStringList{"_arr_b", "_str_a"}));
    EXPECT_EQ(root.value("_arr_b").toObject().keys(), (QStringList{"_num_000000", "_num_000001"}));

    auto note = std::make_shared<Note>();
    note->title = "t";
    note->count = 3;
    // The template argument is needed because a QVariant remembers the exact type stored. Without
    // it the variant would hold a pointer to Note, a type different from BWCodingPtr.
    const QJsonObject noteTop = archive(QVariant::fromValue<BWCodingPtr>(note));
    EXPECT_EQ(noteTop.keys(), QStringList{"_Note_root"});
    const QJsonObject fields = noteTop.value("_Note_root").toObject();
    EXPECT_EQ(fields.value("_str_title").toString(), "t");
    EXPECT_EQ(fields.value("count").toInt(), 3);
    EXPECT_TRUE(fields.value("done").isBool());

    EXPECT_TRUE(archive(QVariant()).isEmpty());
}

TEST(JSONCoder, RoundTripsValues)
{
    // Empty lists, maps and sets are here because only the tag tells them apart once they hold
    // nothing. Names with underscores check that the key is split after the tag and not at a later
    // underscore.
    const QList<QVariant> values{
        QStringLiteral("text with _ and \" and \u00e9"),
        QVariant(42),
        QVariant(true),
        QVariant(2.5),
        QVariantMap{{"a", QStringLiteral("x")}, {"b", QVariantList{1, 2}}, {"under_score", 7}},
        QVariantList{},
        QVariantMap{},
        QVariant::fromValue(BWCodedSet{{QStringLiteral("p"), QStringLiteral("q")}}),
        QVariant::fromValue(BWCodedSet{}),
        QVariantList{QVariantList{QVariantMap{{"deep", QVariantList{QStringLiteral("z")}}}}},
    };
    for (const QVariant& value : values) {
        const std::optional<QByteArray> data = BWJSONArchiver::archivedDataWithRootObject(value);
        ASSERT_TRUE(data);
        const BWJSONUnarchiver::Result result = unarchive(*data);
        EXPECT_FALSE(result.error) << data->toStdString();
        EXPECT_EQ(result.object, value) << data->toStdString();
    }
    // A null root comes back as an invalid object without an error, so callers must look at the
    // error to tell it from a failed read.
    const BWJSONUnarchiver::Result none = unarchive(*BWJSONArchiver::archivedDataWithRootObject(QVariant()));
    EXPECT_FALSE(none.object.isValid());
    EXPECT_FALSE(none.error);
}

TEST(JSONCoder, RoundTripsARegisteredClass)
{
    auto inner = std::make_shared<Note>();
    inner->title = "inner";
    auto note = std::make_shared<Note>();
    note->title = "outer";
    note->count = -7;
    note->big = 9'007'199'254'740'993LL; // not exact as a double
    note->ratio = 0.1;
    note->done = true;
    // The inner object sits in a list inside another object, which makes the reader use the
    // registry again while a factory is still running.
    note->attachment = QVariantList{QVariant::fromValue<BWCodingPtr>(inner)};
    const std::optional<QByteArray> data = BWJSONArchiver::archivedDataWithRootObject(QVariant::fromValue<BWCodingPtr>(note));
    ASSERT_TRUE(data);
    const BWJSONUnarchiver::Result result = unarchive(*data);
    ASSERT_FALSE(result.error) << result.error->localizedDescription.toStdString();
    // The cast gives null for any other class, and the assertion below stops the test before that
    // pointer is used.
    const auto back = std::dynamic_pointer_cast<Note>(result.object.value<BWCodingPtr>());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->title, "outer");
    EXPECT_EQ(back->count, -7);
    // Passing through a double would turn the value into 9007199254740992, one less, so equality
    // shows that it stayed an integer in both directions.
    EXPECT_EQ(back->big, note->big);
    EXPECT_EQ(back->ratio, 0.1);
    EXPECT_TRUE(back->done);
    const QVariantList attachment = back->attachment.toList();
    ASSERT_EQ(attachment.size(), 1);
    EXPECT_EQ(std::dynamic_pointer_cast<Note>(attachment.front().value<BWCodingPtr>())->title, "inner");
}

TEST(JSONCoder, KeepsArrayOrderPastAMillionElements)
{
    QVariantList many;
    // The last twelve indices have seven digits and outgrow the padding. Sorted as text,
    // _num_1000000 falls between _num_100000 and _num_100001, so the reader has to order elements
    // by the number in the key.
    for (int i = 0; i < 1'000'012; ++i)
        many.append(i);
    const std::optional<QByteArray> data = BWJSONArchiver::archivedDataWithRootObject(many);
    ASSERT_TRUE(data);
    // An empty registry is enough here, since lists and numbers use built-in tags.
    const BWJSONUnarchiver::Result result = BWJSONUnarchiver::unarchiveObjectWithData(*data, BWJSONClassRegistry());
    ASSERT_FALSE(result.error);
    EXPECT_EQ(result.object.toList(), many);
}

struct BadInput {
    const char* name;
    QByteArray json;
};

TEST(JSONCoder, RefusesBadInputWithAnError)
{
    // Some rows break the syntax or the tags, others put a value under a tag of another kind, and
    // the numeric ones do not fit their field: 1e300 exceeds an int, 1.5 is not whole, and 1e19 is
    // above the 64-bit limit of about 9.22e18.
    const QList<BadInput> cases{
        {"not json", "{\"_str_root\": "},
        {"top level not an object", "[1,2]"},
        {"unknown tag", R"({"_Evil_root":{}})"},
        {"unknown tag deep inside", R"({"_arr_root":{"_num_000000":1,"_Process_000001":{"_str_path":"/bin/sh"}}})"},
        {"string holding an object", R"({"_str_root":{}})"},
        {"number holding a string", R"({"_num_root":"1"})"},
        {"dictionary holding a string", R"({"_dict_root":"x"})"},
        {"array with a non-index key", R"({"_arr_root":{"_num_x":1}})"},
        {"int out of range", R"({"_Note_root":{"count":1e300}})"},
        {"int not whole", R"({"_Note_root":{"count":1.5}})"},
        {"int64 out of range", R"({"_Note_root":{"big":1e19}})"},
        {"scalar of wrong type", R"({"_Note_root":{"ratio":"x"}})"},
        {"wrong type inside a class", R"({"_Note_root":{"_str_title":5}})"},
    };
    for (const BadInput& c : cases) {
        const BWJSONUnarchiver::Result result = unarchive(c.json);
        // One bad element spoils everything. In the nested case the valid number at index 0 is not
        // returned either.
        EXPECT_FALSE(result.object.isValid()) << c.name;
        ASSERT_TRUE(result.error) << c.name;
        EXPECT_FALSE(result.error->localizedDescription.isEmpty()) << c.name;
    }
    // The capture begins after the loop, so the message it finds must come from the call below and
    // not from the table.
    platform::LogCapture log;
    unarchive("nonsense");
    EXPECT_TRUE(log.contains("BWJSONUnarchiver: error deserializing JSON: "));
}

TEST(JSONCoder, RefusesDeepNestingAndHugeInput)
{
    // One brace here and 100,000 in the loop are matched by 100,001 at the end. The text is
    // balanced, so only its depth can be the reason for the error.
    QByteArray deep = "{";
    for (int i = 0; i < 100'000; ++i)
        deep += "\"_dict_root\":{";
    deep += QByteArray(100'001, '}');
    EXPECT_TRUE(unarchive(deep).error);

    // Deeper than the coder allows, though within the JSON reader's own limit.
    QByteArray nested = "{";
    for (int i = 0; i < 800; ++i)
        nested += "\"_dict_root\":{";
    nested += QByteArray(801, '}');
    EXPECT_TRUE(unarchive(nested).error);

    // The content is well formed and the tag is known. It fails only because its 2048 letters
    // alone exceed the limit of 1024 passed in the call.
    const QByteArray huge = "{\"_str_root\":\"" + QByteArray(2048, 'a') + "\"}";
    const BWJSONUnarchiver::Result capped = BWJSONUnarchiver::unarchiveObjectWithData(huge, noteRegistry(), 1024);
    ASSERT_TRUE(capped.error);
    EXPECT_FALSE(capped.object.isValid());
}

TEST(JSONCoder, ArchiverRefusesWhatItCannotWrite)
{
    QList<platform::AssertionFailure> failures;
    const platform::AssertionHandler previous =
        platform::setAssertionHandler([&](const platform::AssertionFailure& f) { failures.append(f); });
    EXPECT_FALSE(BWJSONArchiver::archivedDataWithRootObject(QVariant(QDateTime::currentDateTimeUtc())));
    // JSON has no way to write infinity, so the number is refused even as an element inside a
    // list.
    EXPECT_FALSE(BWJSONArchiver::archivedDataWithRootObject(QVariantList{std::numeric_limits<double>::infinity()}));
    QVariant deep = QStringLiteral("leaf");
    // Each round wraps the value in another list, giving 600 levels around the leaf.
    for (int i = 0; i < 600; ++i)
        deep = QVariantList{deep};
    EXPECT_FALSE(BWJSONArchiver::archivedDataWithRootObject(deep));
    // The handler is restored before the assertion below, which would leave the function at once
    // if it failed.
    platform::setAssertionHandler(previous);
    // Three calls were refused but only the unsupported class raised an assertion. Infinity and
    // excess depth are reported by the missing result alone.
    ASSERT_EQ(failures.size(), 1);
    EXPECT_EQ(failures.front().message,
              "object to encode of class QDateTime does not respond to selector encodeWithSelector:");
}

TEST(JSONCoder, RegistryTakesOnlyValidTags)
{
    BWJSONClassRegistry registry;
    // Built-in tags are taken, and an underscore would end the tag early: _Under_score_root would
    // be read as the tag Under with the name score_root. Empty names, a leading digit and blanks
    // are refused as well.
    for (const char* name : {"", "str", "arr", "Under_score", "9Lives", "Has Space"})
        EXPECT_FALSE(registry.registerClass(QString::fromLatin1(name), &Note::initWithCoder)) << name;
    EXPECT_TRUE(registry.registerClass("Note2", &Note::initWithCoder));
    EXPECT_TRUE(registry.factoryFor("Note2"));
    // Lookup goes by the registered name, so the same factory is not found under Note.
    EXPECT_FALSE(registry.factoryFor("Note"));
}

TEST(JSONCoder, SplitsStoredKeys)
{
    // A stored key is an underscore, the tag, a second underscore and the name. Only that second
    // underscore splits, so _set_first_name gives NSSet and first_name. Built-in tags are
    // translated to a class name; others, such as Note, are returned as they are.
    QString key = "unchanged";
    EXPECT_EQ(BWJSONUnarchiver::classNameForDictKey("_str_title", &key), "NSString");
    EXPECT_EQ(key, "title");
    EXPECT_EQ(BWJSONUnarchiver::classNameForDictKey("_set_first_name", &key), "NSSet");
    EXPECT_EQ(key, "first_name");
    EXPECT_EQ(BWJSONUnarchiver::classNameForDictKey("_Note_root", &key), "Note");
    // The first key has no leading underscore and the second has none after its tag. Both yield no
    // class and leave the output string untouched, which the reset value makes visible.
    key = "unchanged";
    EXPECT_FALSE(BWJSONUnarchiver::classNameForDictKey("plain", &key));
    EXPECT_FALSE(BWJSONUnarchiver::classNameForDictKey("_nounderscore", &key));
    EXPECT_EQ(key, "unchanged");
}

} // namespace
