#pragma once
// The stored forms of the three archived attributes, decoded so that only the allowed kinds can come
// out: a smart folder's predicate (a predicate tree, from its text form), a note (attributed text:
// plain text and its rich form) and a survey's choices (plain values: a list of texts). Bytes of any
// other shape decode to nothing with a log line naming the attribute; nothing else is ever built.
//
// Each is also a value transformer registered under its name (QVSecureCodingModelMigrator does that
// when the store opens), so views can ask the registry for it by the name the model gives.

#include "kit/BWValueTransformer.h"
#include "store/entities/QVAttributedText.h"
#include "store/predicate/Predicate.h"

#include <QtCore/QStringList>

#include <optional>

Q_DECLARE_METATYPE(store::Predicate)
Q_DECLARE_METATYPE(QVAttributedText)

inline const QString kQVPredicateFromDataTransformerName = QStringLiteral("QVPredicateFromDataTransformer");
inline const QString kQVAttributedStringFromDataTransformerName = QStringLiteral("QVAttributedStringFromDataTransformer");
// Our counterpart of the platform's standard secure-unarchiving transformer: plain values only.
inline const QString kQVSecureUnarchiveFromDataTransformerName = QStringLiteral("NSSecureUnarchiveFromData");

// Bytes -> predicate tree; the reverse gives the text form as UTF-8.
class QVPredicateFromDataTransformer : public BWValueTransformer {
public:
    static std::optional<store::Predicate> predicateFromData(const QByteArray& bytes);
    static QByteArray dataFromPredicate(const std::optional<store::Predicate>& predicate);

    QMetaType transformedValueClass() const override { return QMetaType::fromType<store::Predicate>(); }
    bool allowsReverseTransformation() const override { return true; }
    QVariant transformedValue(const QVariant& value) const override;
    QVariant reverseTransformedValue(const QVariant& value) const override;
};

// Bytes -> attributed text (UTF-8 JSON {"string": ..., "html": ...}, nothing else in it).
class QVAttributedStringFromDataTransformer : public BWValueTransformer {
public:
    static std::optional<QVAttributedText> attributedTextFromData(const QByteArray& bytes);
    static QByteArray dataFromAttributedText(const std::optional<QVAttributedText>& text);

    QMetaType transformedValueClass() const override { return QMetaType::fromType<QVAttributedText>(); }
    bool allowsReverseTransformation() const override { return true; }
    QVariant transformedValue(const QVariant& value) const override;
    QVariant reverseTransformedValue(const QVariant& value) const override;
};

// Bytes -> a list of texts (UTF-8 JSON array of strings).
class QVSecureUnarchiveFromDataTransformer : public BWValueTransformer {
public:
    static std::optional<QStringList> stringListFromData(const QByteArray& bytes);
    static QByteArray dataFromStringList(const QStringList& list);

    QMetaType transformedValueClass() const override { return QMetaType::fromType<QStringList>(); }
    bool allowsReverseTransformation() const override { return true; }
    QVariant transformedValue(const QVariant& value) const override;
    QVariant reverseTransformedValue(const QVariant& value) const override;
};
