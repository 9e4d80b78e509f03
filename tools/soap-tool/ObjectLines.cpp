/*
 * Flattens an object tree into text by recursion. Each field adds its name to the path; a scalar
 * or a list text ends the path in a line, while a child object passes the longer path down to
 * another objectLines call. Lines follow the order of parsedProperties(), depth first.
 */
#include "ObjectLines.h"

#include "soap/BWXMLWriter.h"

namespace soaptool {

namespace {

// The top level has an empty prefix, so "Ack" stays "Ack" and does not become ".Ack".
QString join(const QString& prefix, const QString& name)
{
    return prefix.isEmpty() ? name : prefix + QLatin1Char('.') + name;
}

} // namespace

// A value that matches none of the branches, like a null child, adds no line, so callers cannot
// tell the two apart in the output.
QStringList objectLines(const BWGeneratedObject& object, const QString& prefix)
{
    QStringList lines;
    for (const BWPropertyDescriptor& d : object.parsedProperties()) {
        const QString path = join(prefix, d.xmlName);
        const BWFieldValue v = object.fieldValue(d.slot);
        if (const QString* s = std::get_if<QString>(&v)) {
            lines.append(path + QLatin1String(" = ") + *s);
        } else if (const BWDate* date = std::get_if<BWDate>(&v)) {
            lines.append(path + QLatin1String(" = ") + bw::date::wireText(*date) + QLatin1String(" UTC"));
        } else if (std::holds_alternative<double>(v) || std::holds_alternative<bool>(v) ||
                   std::holds_alternative<qint64>(v)) {
            lines.append(path + QLatin1String(" = ") + bw::xml::numberText(v));
        } else if (const BWObjectPtr* o = std::get_if<BWObjectPtr>(&v)) {
            if (*o)
                lines += objectLines(**o, path);
        } else if (const BWObjectList* list = std::get_if<BWObjectList>(&v)) {
            // The index counts null items although they print nothing: with a null second item the
            // lines run [0], [2], so an index is still the position in the list.
            for (qsizetype i = 0; i < list->size(); ++i)
                if (list->at(i))
                    lines += objectLines(*list->at(i), path + QStringLiteral("[%1]").arg(i));
        } else if (const QStringList* texts = std::get_if<QStringList>(&v)) {
            for (qsizetype i = 0; i < texts->size(); ++i)
                lines.append(path + QStringLiteral("[%1] = ").arg(i) + texts->at(i));
        }
    }
    return lines;
}

} // namespace soaptool
