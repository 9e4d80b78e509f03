/*
 * Turns an XML object graph into stored objects, and an XML file into a SQLite store at the same
 * path. The conversion loads the whole file, lets the import fill a context over a new store
 * beside it, saves, and renames only when all of that worked. The import takes two passes: the
 * first creates objects, sets their attributes and collects references by id, the second connects
 * them. Each failure returns at once as an error with a translated message, so a half-filled
 * context must never be saved.
 */
#include "store/stack/QVExampleDatabase.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QHash>
#include <QtCore/QXmlStreamReader>

#include <charconv>
#include <cstdio>

namespace qv::example {

using store::Result;
using store::StoreError;

namespace {

// A reference waits here until each object has been created, because its target id may not be
// known yet when it is read.
struct PendingLink {
    std::shared_ptr<store::ManagedObject> source;
    QString relationship;
    QString target;
    // Kept because the reader stands at the document's end when links are resolved, and its own
    // line number would then point to the wrong place.
    qint64 line = 0;
};

// Gives no value when the text doesn't fit the type. Numbers must use up the whole trimmed text: "
// 12 " gives 12, while "12x" stops at the x, before end, and is refused. Strings and binary values
// can't fail and keep their surrounding blanks, since they are made from the untrimmed text.
std::optional<store::Value> parseValue(store::AttributeType type, const QString& text)
{
    const QByteArray bytes = text.trimmed().toUtf8();
    const char* begin = bytes.constData();
    const char* end = begin + bytes.size();
    switch (type) {
    case store::AttributeType::String:
        return store::Value(text);
    case store::AttributeType::Int64: {
        qint64 v = 0;
        auto [ptr, ec] = std::from_chars(begin, end, v);
        // A number beyond 64 bits, such as 9223372036854775808, sets ec and is refused rather than
        // clipped.
        if (ec != std::errc() || ptr != end || bytes.isEmpty())
            return std::nullopt;
        return store::Value(v);
    }
    case store::AttributeType::Double: {
        double v = 0;
        // from_chars ignores the user's locale, so "1.5" reads the same everywhere and "1,5" is
        // refused at the comma.
        auto [ptr, ec] = std::from_chars(begin, end, v);
        if (ec != std::errc() || ptr != end || bytes.isEmpty())
            return std::nullopt;
        return store::Value(v);
    }
    case store::AttributeType::Bool:
        if (bytes == "YES" || bytes == "true" || bytes == "1")
            return store::Value(true);
        if (bytes == "NO" || bytes == "false" || bytes == "0")
            return store::Value(false);
        return std::nullopt;
    case store::AttributeType::Date: {
        auto t = store::Timestamp::fromIsoString(text.trimmed());
        if (!t)
            return std::nullopt;
        return store::Value(*t);
    }
    case store::AttributeType::Binary:
        return store::Value(text.toUtf8());
    }
    return std::nullopt;
}

// Takes the line where the reader stands now, so it fits only errors noticed before reading goes
// on. Errors found later are built from a saved line instead.
StoreError xmlError(const QXmlStreamReader& xml, const QString& why)
{
    return StoreError{QCoreApplication::translate("QVExampleDatabase", "The example database could not be read "
                                                                       "(line %1): %2")
                          .arg(xml.lineNumber())
                          .arg(why)};
}

} // namespace

bool isXmlStoreFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The first bytes are enough: after an optional byte order mark and blanks, XML must start
    // with "<", whereas a SQLite file starts with the text "SQLite format 3".
    QByteArray head = file.read(64);
    if (head.startsWith("\xEF\xBB\xBF"))
        head.remove(0, 3);
    return head.trimmed().startsWith('<');
}

Result<void> importXmlStore(const QByteArray& bytes, store::ManagedObjectContext& context)
{
    const store::Model& model = context.model();
    QXmlStreamReader xml(bytes);
    QHash<QString, std::shared_ptr<store::ManagedObject>> objects;
    std::vector<PendingLink> links;
    std::shared_ptr<store::ManagedObject> current;
    bool sawRoot = false;

    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::DTD)
            return xmlError(xml, QStringLiteral("document type declarations are not allowed"));
        // End tags, text and comments are passed over. A syntax error also arrives here as a
        // token; atEnd() then ends the loop and the check after it reports the error.
        if (token != QXmlStreamReader::StartElement)
            continue;
        // This view points into the reader's own data, so it is not used after a further read.
        // Names needed longer are copied into strings.
        const QStringView name = xml.name();
        const auto attributes = xml.attributes();
        if (!sawRoot) {
            if (name != u"store")
                return xmlError(xml, QStringLiteral("the document is not a store"));
            sawRoot = true;
            continue;
        }
        if (name == u"object") {
            const QString entityName = attributes.value(QLatin1String("entity")).toString();
            const QString id = attributes.value(QLatin1String("id")).toString();
            if (!model.entity(entityName))
                return xmlError(xml, QStringLiteral("unknown entity \"%1\"").arg(entityName));
            // References find their target by id alone, so a second object with the same id would
            // take over the links meant for the first.
            if (id.isEmpty() || objects.contains(id))
                return xmlError(xml, QStringLiteral("missing or repeated object id \"%1\"").arg(id));
            current = context.insertNewObject(entityName);
            objects.insert(id, current);
        } else if (name == u"attribute") {
            if (!current)
                return xmlError(xml, QStringLiteral("an attribute outside an object"));
            const QString attributeName = attributes.value(QLatin1String("name")).toString();
            const store::AttributeDescription* a = current->entity().attribute(attributeName);
            if (!a)
                return xmlError(xml, QStringLiteral("%1 has no attribute \"%2\"")
                                         .arg(current->entity().name(), attributeName));
            // Taken before the text is read, because that moves the reader to the end tag, which
            // may be several lines further down.
            const qint64 line = xml.lineNumber();
            // A child element inside the text counts as a reader error. The break leaves the main
            // loop, and the check behind it makes the message.
            const QString text = xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
            if (xml.hasError())
                break;
            auto value = parseValue(a->type, text);
            if (!value)
                return StoreError{QCoreApplication::translate("QVExampleDatabase",
                                                              "The example database could not be read (line %1): %2")
                                      .arg(line)
                                      .arg(QStringLiteral("unreadable value of %1.%2")
                                               .arg(current->entity().name(), attributeName))};
            current->setValue(a->index, *value);
        } else if (name == u"relationship") {
            if (!current)
                return xmlError(xml, QStringLiteral("a relationship outside an object"));
            const QString relationshipName = attributes.value(QLatin1String("name")).toString();
            const store::RelationshipDescription* r = current->entity().relationship(relationshipName);
            if (!r)
                return xmlError(xml, QStringLiteral("%1 has no relationship \"%2\"")
                                         .arg(current->entity().name(), relationshipName));
            // A to-one link carries its target in its own ref attribute; a to-many link lists
            // child elements, and an empty list adds no link.
            if (!r->toMany) {
                const QString target = attributes.value(QLatin1String("ref")).toString();
                if (target.isEmpty())
                    return xmlError(xml, QStringLiteral("a to-one relationship without ref"));
                links.push_back({current, relationshipName, target, xml.lineNumber()});
                xml.skipCurrentElement();
                continue;
            }
            while (xml.readNextStartElement()) {
                if (xml.name() != u"ref")
                    return xmlError(xml, QStringLiteral("unexpected element <%1>").arg(xml.name().toString()));
                const QString target = xml.attributes().value(QLatin1String("id")).toString();
                if (target.isEmpty())
                    return xmlError(xml, QStringLiteral("a reference without id"));
                links.push_back({current, relationshipName, target, xml.lineNumber()});
                // Moves past the end of this ref. Otherwise the next readNextStartElement() would
                // meet that end tag, stop the list, and leave a second ref to be refused by the
                // main loop as unexpected.
                xml.skipCurrentElement();
            }
        } else {
            return xmlError(xml, QStringLiteral("unexpected element <%1>").arg(name.toString()));
        }
    }
    if (xml.hasError())
        return xmlError(xml, xml.errorString());
    if (!sawRoot)
        return xmlError(xml, QStringLiteral("the document is empty"));

    for (const PendingLink& link : links) {
        auto target = objects.value(link.target);
        // Found again without a null check, since the first pass stored only links whose
        // relationship this entity has.
        const store::RelationshipDescription* r = link.source->entity().relationship(link.relationship);
        // An unknown id yields a null target. A known one must have exactly the destination's
        // entity name.
        if (!target || target->entity().name() != r->destinationName)
            return StoreError{QCoreApplication::translate("QVExampleDatabase",
                                                          "The example database could not be read (line %1): %2")
                                  .arg(link.line)
                                  .arg(QStringLiteral("the reference \"%1\" names no %2")
                                           .arg(link.target, r->destinationName))};
        if (r->toMany)
            link.source->addToMany(r->name, target);
        else
            link.source->setToOne(r->name, target);
    }
    return {};
}

Result<void> convertXmlStoreFile(const QString& path, std::shared_ptr<const store::Model> model)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return StoreError{QCoreApplication::translate("QVExampleDatabase", "The example database \"%1\" cannot be read: %2")
                              .arg(path, file.errorString())};
    const QByteArray xml = file.readAll();
    file.close();

    // Lying in the same folder keeps the later rename within one file system. A leftover from an
    // interrupted run is removed first, so the import starts with an empty store.
    const QString converted = path + QStringLiteral(".converting");
    QFile::remove(converted);
    {
        // The block ends the context and this store handle before the file is renamed.
        auto store = store::PersistentStore::open(converted, model);
        if (!store)
            return store.error();
        store::ManagedObjectContext context(store.value());
        auto imported = importXmlStore(xml, context);
        // Saving is tried only after a complete import, and its result replaces the import's, so
        // one check covers both failures.
        if (imported)
            imported = context.save();
        if (!imported) {
            QFile::remove(converted);
            return imported.error();
        }
    }
    // rename(2) replaces the XML file in one step.
    if (std::rename(QFile::encodeName(converted).constData(), QFile::encodeName(path).constData()) != 0) {
        // The XML file is still at path after a failed rename, so only the new store is dropped.
        QFile::remove(converted);
        return StoreError{QCoreApplication::translate("QVExampleDatabase", "The example database \"%1\" cannot be "
                                                                           "replaced.")
                              .arg(path)};
    }
    return {};
}

} // namespace qv::example
