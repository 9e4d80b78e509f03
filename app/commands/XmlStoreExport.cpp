/*
 * Turns a whole store into one indented XML document, saves it where the user chooses and then
 * ends the program. The walk goes from the model's entities to their objects and on to attributes
 * and relationships, and links name their target by an id made from entity name and object ID. The
 * document is complete in memory before the file is opened, so a failed fetch leaves an existing
 * file as it was. The path is asked for first, so cancelling costs no fetch.
 */
#include "app/commands/XmlStoreExport.h"

#include "kit/BWCustomizableAlert.h"
#include "platform/Log.h"
#include "platform/PrivateFiles.h"
#include "store/persistence/FetchRequest.h"
#include "store/persistence/ManagedObject.h"
#include "store/persistence/ManagedObjectContext.h"
#include "store/persistence/Model.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QHash>
#include <QtCore/QXmlStreamWriter>
#include <QtWidgets/QFileDialog>

namespace app::commands {

namespace {

// Gives the text of a value by the attribute's declared type. The switch has no default, which
// lets compilers warn when a new type is left out.
QString attributeText(store::AttributeType type, const store::Value& value)
{
    switch (type) {
    case store::AttributeType::String: return value.toString();
    case store::AttributeType::Int64: return QString::number(value.toInt());
    // 17 significant digits are enough for a double to read back as exactly the same number; 0.1
    // becomes 0.10000000000000001.
    case store::AttributeType::Double: return QString::number(value.toDouble(), 'g', 17);
    case store::AttributeType::Bool: return value.toBool() ? QStringLiteral("YES") : QStringLiteral("NO");
    case store::AttributeType::Date: {
        const auto t = value.toTimestamp();
        return t ? t->toIsoString() : QString();
    }
    case store::AttributeType::Binary: return QString::fromUtf8(value.toByteArray());
    }
    return {};
}

// A link is written once: from the to-one side, or from either side of a many-to-many link.
bool writesRelationship(const store::RelationshipDescription& r)
{
    // A to-many side whose inverse is to-one is skipped, because each target writes that link
    // itself. A to-many side without an inverse is written, as no target could do it. The null
    // test has to stand before r.inverse->toMany.
    return !r.toMany || !r.inverse || r.inverse->toMany;
}

} // namespace

store::Result<QByteArray> xmlFromStore(store::ManagedObjectContext& context)
{
    QByteArray xml;
    QXmlStreamWriter writer(&xml);
    writer.setAutoFormatting(true);
    writer.setAutoFormattingIndent(2);
    writer.writeStartDocument();
    writer.writeStartElement(QStringLiteral("store"));
    // Object 12 of an entity named Payer gets the id "Payer-12". The name comes from the object's
    // own entity, so a link declared for a parent entity still gives the id under which a
    // sub-entity's object was written.
    auto idOf = [](const store::ManagedObject& o) {
        return QStringLiteral("%1-%2").arg(o.entity().name()).arg(o.objectID());
    };
    for (const auto& entity : context.model().entities()) {
        // A fetch that fails ends the export with its error, and the part written so far is
        // dropped.
        auto objects = context.fetch(store::FetchRequest(entity->name()));
        if (!objects)
            return objects.error();
        for (const auto& object : objects.value()) {
            // Sub-entities come with their own entity's fetch.
            if (&object->entity() != entity.get())
                continue;
            writer.writeStartElement(QStringLiteral("object"));
            writer.writeAttribute(QStringLiteral("entity"), entity->name());
            writer.writeAttribute(QStringLiteral("id"), idOf(*object));
            for (const auto& a : entity->attributes()) {
                const store::Value value = object->value(a.index);
                // A null value gets no element, while an empty string gets an empty one, so the
                // two can be told apart in the XML.
                if (value.isNull())
                    continue;
                writer.writeStartElement(QStringLiteral("attribute"));
                writer.writeAttribute(QStringLiteral("name"), a.name);
                writer.writeCharacters(attributeText(a.type, value));
                writer.writeEndElement();
            }
            for (const auto& r : entity->relationships()) {
                if (!writesRelationship(r))
                    continue;
                // A to-one link carries its target in a "ref" attribute, a to-many link in "ref"
                // child elements. Links without a target write nothing.
                if (!r.toMany) {
                    if (const auto target = object->toOne(r.name)) {
                        writer.writeStartElement(QStringLiteral("relationship"));
                        writer.writeAttribute(QStringLiteral("name"), r.name);
                        writer.writeAttribute(QStringLiteral("ref"), idOf(*target));
                        writer.writeEndElement();
                    }
                    continue;
                }
                const auto targets = object->toMany(r.name);
                if (targets.empty())
                    continue;
                writer.writeStartElement(QStringLiteral("relationship"));
                writer.writeAttribute(QStringLiteral("name"), r.name);
                for (const auto& t : targets) {
                    // writeEmptyElement closes itself, and the attribute written right after it
                    // still belongs to it. The end element after the loop therefore closes the
                    // relationship.
                    writer.writeEmptyElement(QStringLiteral("ref"));
                    writer.writeAttribute(QStringLiteral("id"), idOf(*t));
                }
                writer.writeEndElement();
            }
            writer.writeEndElement();
        }
    }
    writer.writeEndElement();
    writer.writeEndDocument();
    return xml;
}

void saveStoreAsXML(QWidget* window, store::ManagedObjectContext* context, const std::function<void()>& terminate)
{
    // Tested before the panel opens, so no file is asked for when there is nothing to write.
    if (!context) {
        platform::logError(QStringLiteral("no stores!"));
        return;
    }
    const QString path = QFileDialog::getSaveFileName(window, QCoreApplication::translate("Commands", "Save as XML"),
                                                      QDir::homePath(), QCoreApplication::translate("Commands", "XML files (*.xml)"));
    if (path.isEmpty())
        return;
    auto xml = xmlFromStore(*context);
    // From here an empty string stands for success, so a write that fails without giving a reason
    // gets a general message.
    QString error;
    if (!xml)
        error = xml.error().message;
    else if (!platform::writePrivateFile(path, xml.value(), &error) && error.isEmpty())
        error = QCoreApplication::translate("Commands", "The file could not be written.");
    if (!error.isEmpty()) {
        platform::logError(error);
        BWRunAlertPanel(QCoreApplication::translate("Commands", "Error"), QStringLiteral("%@"),
                        QCoreApplication::translate("Commands", "OK"), QString(), QString(), error);
        return;
    }
    // Reached only after the file was written; cancelling and errors have returned above. An empty
    // function leaves the program running.
    if (terminate)
        terminate();
}

} // namespace app::commands
