#pragma once
// The user's own data about a transaction: note, stage and flags.

#include "store/entities/QVAttributedText.h"
#include "store/entities/QVEntitySupport.h"
#include "store/entities/QVStageValues.h"
#include "store/entities/SubEntityValues.h"

class QVPayPalTransaction;

class QVAdditionalTransactionInfo : public store::ManagedObject {
public:
    static constexpr const char* entityName = "QVAdditionalTransactionInfo";
    static void describe(store::EntityBuilder& e);

    std::optional<QVAttributedText> note() const;
    // Stores the note; the change date becomes now when the old or the new plain text is not empty,
    // else it is cleared; searchableNote becomes the new plain text.
    void setNote(const std::optional<QVAttributedText>& note);
    QV_STRING_ATTRIBUTE(searchableNote, setSearchableNote, "searchableNote")
    QV_DATE_ATTRIBUTE(noteChangeDate, setNoteChangeDate, "noteChangeDate")
    QString stage() const { return stringValue(u"stage"); }
    // The change date becomes now when the old or the new stage is not empty, else it is cleared.
    void setStage(const QString& stage);
    QV_DATE_ATTRIBUTE(stageChangeDate, setStageChangeDate, "stageChangeDate")
    QV_BOOL_ATTRIBUTE(isInternal, setIsInternal, "isInternal")
    QV_BOOL_ATTRIBUTE(isSuppressed, setIsSuppressed, "isSuppressed")
    QV_BOOL_ATTRIBUTE(isAlreadyCSVExported, setIsAlreadyCSVExported, "isAlreadyCSVExported")
    QV_TO_ONE(QVPayPalTransaction, transaction, setTransaction, "transaction")

    // The internal-transaction rule on the owning transaction (false without one).
    bool onTheFlyIsInternal() const;
    QString csvValueForKey(QStringView key) const { return stringValue(key); }

    static const QStringList& fullKeys() { return qv::values::additionalInfoColumns().fullKeys; }
    static const QMap<QString, QString>& headerNames() { return qv::values::additionalInfoColumns().headerNames; }
};
