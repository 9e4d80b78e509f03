// Archived attributes decode only to the allowed kinds; the transformers are known by their names.
#include "store/entities/QVSecureValueTransformers.h"
#include "store/entities/QuorvelModel.h"
#include "store/stack/QVSecureCodingModelMigrator.h"

#include "platform/Assert.h"
#include "platform/Log.h"

#include <gtest/gtest.h>

namespace {

// migrateModel runs before any lookup by name, so the lookups below see the transformers as the
// migrator left them. The test then goes from the table to the registry and from there to real
// bytes.
TEST(SecureTransformers, TheMigratorRegistersEachTransformerUnderTheNameTheTableGives)
{
    ASSERT_TRUE(QVSecureCodingModelMigrator::migrateModel(*qv::quorvelModel()));
    const auto table = QVSecureCodingModelMigrator::migrationInformation();
    // The outer entries are entities, each holding its own attribute-to-name entries, so 3 counts
    // entities and not transformers.
    EXPECT_EQ(table.size(), 3);
    EXPECT_EQ(QVSecureCodingModelMigrator::valueTransformerName(QStringLiteral("QVSmartFolder"), QStringLiteral("predicate")),
              QStringLiteral("QVPredicateFromDataTransformer"));
    EXPECT_EQ(QVSecureCodingModelMigrator::valueTransformerName(QStringLiteral("QVAdditionalTransactionInfo"),
                                                                QStringLiteral("note")),
              QStringLiteral("QVAttributedStringFromDataTransformer"));
    // Walks the table itself rather than a list of names, so an entry added later without a
    // registered transformer fails here too.
    for (auto entity = table.begin(); entity != table.end(); ++entity)
        for (const QString& name : *entity)
            EXPECT_TRUE(BWValueTransformer::valueTransformerForName(name)) << name.toStdString();

    auto predicate = BWValueTransformer::valueTransformerForName(QStringLiteral("QVPredicateFromDataTransformer"));
    const QVariant decoded = predicate->transformedValue(QByteArray("grossAmount.amount >= 250"));
    // The variant has to hold a store::Predicate itself. The check stops the test before the
    // reverse direction is tried on some other type.
    ASSERT_EQ(decoded.metaType(), QMetaType::fromType<store::Predicate>());
    EXPECT_EQ(predicate->reverseTransformedValue(decoded).toByteArray(), QByteArray("grossAmount.amount >= 250"));
    // The input is a QString and not a QByteArray. A wrong input type gives an invalid variant.
    EXPECT_FALSE(predicate->transformedValue(QStringLiteral("not bytes")).isValid());
}

TEST(SecureTransformers, AMissingEntityOrAttributeIsAnAssertionFailure)
{
    // This model has QVSmartFolder without its predicate attribute and lacks the table's other
    // entities. One recorded failure therefore means that migrateModel gives up at the first miss.
    store::ModelBuilder builder(1);
    builder.entity(QStringLiteral("QVSmartFolder")).attribute(QStringLiteral("name"), store::AttributeType::String);
    auto model = builder.build();
    ASSERT_TRUE(model.ok());
    QStringList failures;
    auto previous = platform::setAssertionHandler(
        [&](const platform::AssertionFailure& f) { failures << f.file + QLatin1Char(':') + f.message; });
    EXPECT_FALSE(QVSecureCodingModelMigrator::migrateModel(*model.value()));
    // The handler writes into a local list, so the previous one goes back before the first ASSERT
    // that could leave the test early.
    platform::setAssertionHandler(previous);
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures.front().startsWith(QStringLiteral("QVSecureCodingModelMigrator:Could not find")))
        << failures.front().toStdString();
}

TEST(SecureTransformers, BytesOfAnyOtherShapeDecodeToNothingWithALogLine)
{
    // A row with a decoder must decode. A row with nullptr must be refused by the decoder of the
    // nearest row above that has one, so the order of the rows matters.
    const struct {
        const char* name;
        QByteArray bytes;
        std::function<bool(const QByteArray&)> decodes;
    } cases[] = {
        {"predicate text", "name == \"x\" AND (a > 1 OR b < 2)",
         [](const QByteArray& b) { return QVPredicateFromDataTransformer::predicateFromData(b).has_value(); }},
        {"predicate: an archive of something else", "bplist00\xd4\x01\x02", nullptr},
        {"predicate: not UTF-8", "name == \"\xff\xfe\"", nullptr},
        {"note", R"({"string":"plain","html":"<b>plain</b>"})",
         [](const QByteArray& b) { return QVAttributedStringFromDataTransformer::attributedTextFromData(b).has_value(); }},
        {"note with another key", R"({"string":"plain","class":"NSTask"})", nullptr},
        {"note as a list", R"(["plain"])", nullptr},
        {"choices", R"(["red","blue"])",
         [](const QByteArray& b) { return QVSecureUnarchiveFromDataTransformer::stringListFromData(b).has_value(); }},
        {"choices with an object", R"(["red",{"class":"x"}])", nullptr},
    };
    std::function<bool(const QByteArray&)> current;
    for (const auto& c : cases) {
        const bool allowed = bool(c.decodes);
        if (allowed)
            current = c.decodes;
        // A new capture for each row keeps the log line of a refused row from counting for the
        // next.
        platform::LogCapture log;
        EXPECT_EQ(current(c.bytes), allowed) << c.name;
        EXPECT_EQ(log.contains(QStringLiteral("was not decoded")), !allowed) << c.name;
    }
    // Empty bytes also give no value, but unlike unreadable ones they leave the log empty.
    platform::LogCapture log;
    EXPECT_FALSE(QVPredicateFromDataTransformer::predicateFromData(QByteArray()).has_value());
    EXPECT_TRUE(log.lines().isEmpty()) << "nothing stored is no fault";
}

} // namespace
