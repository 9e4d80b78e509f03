#pragma once
// A possible payee of the send-money window: a payer or a receiver the user has dealt with. Two
// records are equal when their display texts are; the list holds each display text once.

#include <QtCore/QString>

#include <optional>

namespace store {
class ManagedObject;
class ManagedObjectContext;
} // namespace store

class QVMoneyReceiver {
public:
    enum Type : qint32 { Payer = 0, Receiver = 1 };

    QVMoneyReceiver() = default;
    // From a stored payer (name = its payer name's display name, e-mail = its e-mail) or receiver
    // (name and e-mail = its address). Another entity is a broken precondition: type stays Payer and
    // the texts empty.
    explicit QVMoneyReceiver(const store::ManagedObject& object);
    // initWithObjectID: the object is read from the context first; nothing when there is none.
    static std::optional<QVMoneyReceiver> fromObjectID(const QString& entityName, qint64 objectID,
                                                       store::ManagedObjectContext& context);
    static QVMoneyReceiver withEmail(const QString& email);
    // As read back from the file: type Payer and no object.
    static QVMoneyReceiver withNameAndEmail(const QString& name, const QString& email);
    // What the constructor makes of a stored payer (its name's display name, its e-mail) or receiver
    // (its address), from the texts read without building the object.
    static QVMoneyReceiver fromStoredPayer(qint64 objectID, const QString& displayName, const QString& email);
    static QVMoneyReceiver fromStoredReceiver(qint64 objectID, const QString& receiver);

    qint32 type() const { return m_type; }
    const QString& email() const { return m_email; }
    const QString& name() const { return m_name; }
    // "name <email>" when both are present, else the one present.
    const QString& displayName() const { return m_displayName; }
    // The record it was made from: 0 when none.
    qint64 objectID() const { return m_objectID; }
    const QString& entityName() const { return m_entityName; }

    QString description() const;
    friend bool operator==(const QVMoneyReceiver& a, const QVMoneyReceiver& b) { return a.m_displayName == b.m_displayName; }

private:
    void prepareDisplayName();

    qint32 m_type = Payer;
    QString m_email;
    QString m_name;
    QString m_displayName;
    qint64 m_objectID = 0;
    QString m_entityName;
};

size_t qHash(const QVMoneyReceiver& receiver, size_t seed = 0);
