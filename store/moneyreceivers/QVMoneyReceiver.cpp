/*
 * Builds the records of the send-money list from managed objects, from texts read directly out of
 * the store, or from a bare name and address. Every way of making a filled record sets the fields
 * and ends in prepareDisplayName, whose result is what equality and hashing use. Code that changes
 * the name or e-mail afterwards has to call it again, or the record compares by its old text.
 */
#include "store/moneyreceivers/QVMoneyReceiver.h"

#include "platform/Assert.h"
#include "store/entities/QVPayPalPayer.h"
#include "store/entities/QVPayPalReceiver.h"
#include "store/persistence/ManagedObjectContext.h"

#include <QtCore/QHash>

// Copies the texts out of the object, so the record keeps no pointer to it. A receiver has one
// address for both fields, so address x is shown as "x <x>".
QVMoneyReceiver::QVMoneyReceiver(const store::ManagedObject& object)
    : m_objectID(object.objectID()), m_entityName(object.entity().name())
{
    if (const auto* receiver = dynamic_cast<const QVPayPalReceiver*>(&object)) {
        m_type = Receiver;
        m_name = receiver->receiver();
        m_email = receiver->receiver();
    } else if (const auto* payer = dynamic_cast<const QVPayPalPayer*>(&object)) {
        m_type = Payer;
        // A payer without a name record gets an empty name and is shown by its e-mail alone.
        const auto payerName = payer->payerName();
        m_name = payerName ? payerName->displayName() : QString();
        m_email = payer->payerEmail();
    } else {
        QV_ASSERT_MSG(false, QStringLiteral("unknown managed object type: %1").arg(object.entity().name()));
    }
    prepareDisplayName();
}

// An unknown entity, a failed read and a missing object all give the same empty result. An object
// of an entity other than payer or receiver does reach the constructor and its assertion.
std::optional<QVMoneyReceiver> QVMoneyReceiver::fromObjectID(const QString& entityName, qint64 objectID,
                                                             store::ManagedObjectContext& context)
{
    const store::EntityDescription* entity = context.model().entity(entityName);
    if (!entity)
        return std::nullopt;
    auto object = context.existingObject(*entity, objectID);
    if (!object || !object.value())
        return std::nullopt;
    return QVMoneyReceiver(*object.value());
}

QVMoneyReceiver QVMoneyReceiver::withEmail(const QString& email)
{
    QVMoneyReceiver receiver;
    receiver.m_email = email;
    receiver.prepareDisplayName();
    return receiver;
}

QVMoneyReceiver QVMoneyReceiver::withNameAndEmail(const QString& name, const QString& email)
{
    QVMoneyReceiver receiver;
    receiver.m_name = name;
    receiver.m_email = email;
    receiver.prepareDisplayName();
    return receiver;
}

// Has to fill the fields just as the constructor does for a payer: the list is built by either
// route, and both must give the same display texts.
QVMoneyReceiver QVMoneyReceiver::fromStoredPayer(qint64 objectID, const QString& displayName, const QString& email)
{
    QVMoneyReceiver receiver;
    receiver.m_type = Payer;
    receiver.m_objectID = objectID;
    static const QString entityName = QString::fromLatin1(QVPayPalPayer::entityName); // shared, not copied
    receiver.m_entityName = entityName;
    receiver.m_name = displayName;
    receiver.m_email = email;
    receiver.prepareDisplayName();
    return receiver;
}

QVMoneyReceiver QVMoneyReceiver::fromStoredReceiver(qint64 objectID, const QString& address)
{
    QVMoneyReceiver receiver;
    receiver.m_type = Receiver;
    receiver.m_objectID = objectID;
    static const QString entityName = QString::fromLatin1(QVPayPalReceiver::entityName);
    receiver.m_entityName = entityName;
    receiver.m_name = address;
    receiver.m_email = address;
    receiver.prepareDisplayName();
    return receiver;
}

// With both texts empty the display text is empty too, so all such records are equal to each
// other.
void QVMoneyReceiver::prepareDisplayName()
{
    if (!m_name.isEmpty() && !m_email.isEmpty())
        m_displayName = m_name + QLatin1String(" <") + m_email + QLatin1Char('>');
    else if (!m_name.isEmpty())
        m_displayName = m_name;
    else
        m_displayName = m_email;
}

QString QVMoneyReceiver::description() const
{
    // The three texts are put in by a single arg call, so a "%1" inside a name is not taken for a
    // placeholder.
    return QStringLiteral("<QVMoneyReceiver %1 n:%2 - e:%3>")
        .arg(QString::asprintf("%p", static_cast<const void*>(this)), m_name, m_email);
}

// Hashes the same text that operator== compares. The two must change together, or equal records
// could land in different places of a hash.
size_t qHash(const QVMoneyReceiver& receiver, size_t seed)
{
    return qHash(receiver.displayName(), seed);
}
