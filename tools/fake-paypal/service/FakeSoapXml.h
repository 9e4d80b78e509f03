#pragma once
// The fake PayPal service's own reading and writing of XML, independent of the client's code: a
// small element tree read with expat (prefixes dropped, DOCTYPE refused) and an escaping writer.

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QString>

#include <memory>
#include <optional>

namespace fakepaypal {

struct FakeXmlElement {
    QString name; // local name, without prefix
    QMap<QString, QString> attributes;
    QString text; // character data directly inside, CDATA included
    QList<std::shared_ptr<FakeXmlElement>> children;

    const FakeXmlElement* child(const QString& localName) const;
    QList<const FakeXmlElement*> childrenNamed(const QString& localName) const;
    QString childText(const QString& localName) const;
    const FakeXmlElement* firstChildElement() const;
};

// The root element, or nothing when the text is no well-formed XML document.
std::shared_ptr<FakeXmlElement> parseFakeXml(const QByteArray& document);

QString fakeXmlEscaped(const QString& text);

} // namespace fakepaypal
