/*
 * Checks the error envelope as a plain value: code lookup, choice of the first error, overall
 * level, and the trip through a QVariantMap archive. A helper builds a fresh envelope with two
 * "warning" records for the tests that need one, so a test can change its copy without touching
 * another. Nothing here needs a connection or an event loop.
 */
#include "sync/QVError.h"

#include <gtest/gtest.h>

#include <QtCore/QVariantList>

namespace {

QVErrorEnvelope twoPayPalErrors()
{
    QVErrorEnvelope envelope(QStringLiteral("PayPal"), QStringLiteral("Searching for PayPal Transactions"));
    envelope.setErrors({QVError(QStringLiteral("10002"), QStringLiteral("Security header is not valid"), QStringLiteral("warning")),
                        QVError(QStringLiteral("10007"), QStringLiteral("Permission denied"), QStringLiteral("warning"))});
    return envelope;
}

} // namespace

TEST(QVErrorEnvelope, AnswersCodesFirstErrorAndLevel)
{
    const QVErrorEnvelope envelope = twoPayPalErrors();
    EXPECT_TRUE(envelope.hasErrorWithCode(QStringLiteral("10002")));
    EXPECT_TRUE(envelope.hasErrorWithCode(QStringLiteral("10007")));
    EXPECT_FALSE(envelope.hasErrorWithCode(QStringLiteral("11002")));
    ASSERT_TRUE(envelope.firstError());
    EXPECT_EQ(envelope.firstError()->code(), QStringLiteral("10002"));
    EXPECT_TRUE(envelope.hasError());
    EXPECT_TRUE(envelope.isError());
}

TEST(QVErrorEnvelope, EmptyAndForeignLevels)
{
    const QVErrorEnvelope empty(QStringLiteral("PayPal"), QStringLiteral("op"));
    EXPECT_FALSE(empty.hasError());
    EXPECT_FALSE(empty.firstError());
    // isError() holds for an envelope without records, while hasError() needs at least one, so the
    // two can't stand in for each other.
    EXPECT_TRUE(empty.isError());

    QVErrorEnvelope mixed = twoPayPalErrors();
    auto errors = mixed.errors();
    // One record of another level is enough to turn isError() false, even with two "warning"
    // records behind it.
    errors.insert(errors.begin(), QVError(QStringLiteral("1"), QStringLiteral("note"), QStringLiteral("info")));
    mixed.setErrors(errors);
    EXPECT_FALSE(mixed.isError());
    ASSERT_TRUE(mixed.firstError());
    EXPECT_EQ(mixed.firstError()->code(), QStringLiteral("10002")); // the first "warning", not the first record
}

TEST(QVErrorEnvelope, MessageEnvelopeHasOneRecordWithoutCode)
{
    const QVErrorEnvelope envelope =
        QVErrorEnvelope::errorEnvelopeWithMessage(QStringLiteral("no answer"), QStringLiteral("network"), QStringLiteral("Send Money"));
    ASSERT_EQ(envelope.errors().size(), 1u);
    // The check is isNull() and not isEmpty(): a code that was never given stays apart from an
    // empty one.
    EXPECT_TRUE(envelope.errors()[0].code().isNull());
    EXPECT_EQ(envelope.errors()[0].message(), QStringLiteral("no answer"));
    EXPECT_EQ(envelope.errors()[0].level(), QStringLiteral("warning"));
    EXPECT_EQ(envelope.source(), QStringLiteral("network"));
    EXPECT_EQ(envelope.operation(), QStringLiteral("Send Money"));
}

TEST(QVErrorEnvelope, ArchiveRoundTripsAndRefusesWrongTypes)
{
    const QVErrorEnvelope envelope = twoPayPalErrors();
    const QVariantMap archive = envelope.encode();
    EXPECT_EQ(archive.value(QStringLiteral("source")).toString(), QStringLiteral("PayPal"));
    EXPECT_EQ(archive.value(QStringLiteral("errors")).toList().size(), 2);
    const auto decoded = QVErrorEnvelope::decode(archive);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, envelope);

    // A record without code keeps it absent.
    const QVError noCode(QString(), QStringLiteral("m"), QStringLiteral("warning"));
    EXPECT_FALSE(noCode.encode().contains(QStringLiteral("code")));
    EXPECT_EQ(QVError::decode(noCode.encode()), noCode);

    struct Case {
        const char* what;
        QVariantMap archive;
    };
    QVariantMap badRecord = archive;
    // The code is the number 10002, not text. QVariant would convert it with toString(), so
    // decoding has to look at the stored type to refuse it.
    badRecord[QStringLiteral("errors")] = QVariantList{QVariantMap{{QStringLiteral("code"), 10002}}};
    const Case bad[] = {
        {"source not a string", {{QStringLiteral("source"), QVariantList{}}}},
        {"errors not an array", {{QStringLiteral("errors"), QStringLiteral("x")}}},
        {"record not a dictionary", {{QStringLiteral("errors"), QVariantList{QStringLiteral("x")}}}},
        {"code not a string", badRecord},
    };
    // One value of the wrong type refuses the whole archive; the result then tests false and no
    // partly filled envelope comes back.
    for (const Case& c : bad)
        EXPECT_FALSE(QVErrorEnvelope::decode(c.archive)) << c.what;
}
