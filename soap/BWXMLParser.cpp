/*
 * Turns the bytes of a reply into an object tree by driving expat's callbacks over a stack of
 * frames, one for each open element that is being read. A start tag pushes a frame, or raises a
 * skip counter when nothing wants the element; the end tag pops the frame and converts the text
 * gathered meanwhile. Tags met while the stack is empty belong to the envelope or the document
 * root and take a separate path. The two parse functions at the end each build a Parser for a
 * single run, which yields an object or, on an error, an error text and no object.
 */
#include "soap/BWXMLParser.h"

#include "platform/Log.h"

#include <expat.h>

#include <cstring>
#include <string>

namespace bw::xml {

namespace {

bool endsWith(const char* name, const char* suffix)
{
    const size_t n = std::strlen(name), s = std::strlen(suffix);
    // The length test comes first, as a name shorter than the suffix would make the compared range
    // begin before the name.
    return n >= s && std::memcmp(name + n - s, suffix, s) == 0;
}

const char* localName(const char* name)
{
    // The parser does no namespace processing, so names still carry their prefix: soap:Fault gives
    // Fault, and a name without a colon comes back whole.
    const char* colon = std::strrchr(name, ':');
    return colon ? colon + 1 : name;
}

bool equalsIgnoringCase(QByteArrayView a, const char* b)
{
    return a.compare(QByteArrayView(b), Qt::CaseInsensitive) == 0;
}

// NoMatch says the text has another form and may be read another way; OutOfRange says the form is
// right but the value does not fit, which ends the conversion.
enum class Scan { NoMatch, Value, OutOfRange };

// Reads the signed decimal integer at pos (blanks first, like scanf's %d); OutOfRange when it
// does not fit 64 bits.
Scan readInt(QByteArrayView t, qsizetype& pos, qint64& value)
{
    while (pos < t.size() && (t[pos] == ' ' || t[pos] == '\t' || t[pos] == '\n' || t[pos] == '\r'))
        ++pos;
    bool negative = false;
    if (pos < t.size() && (t[pos] == '-' || t[pos] == '+'))
        negative = t[pos++] == '-';
    const qsizetype start = pos;
    value = 0;
    bool fits = true;
    // Digits are consumed even after an overflow, so pos still ends up behind the number and the
    // caller can check the unit that follows.
    for (; pos < t.size() && t[pos] >= '0' && t[pos] <= '9'; ++pos) {
        const int digit = t[pos] - '0';
        // Accumulated with the sign so that the most negative value reads too.
        fits = fits && !__builtin_mul_overflow(value, 10, &value) &&
               !__builtin_add_overflow(value, negative ? -digit : digit, &value);
    }
    if (pos == start)
        return Scan::NoMatch;
    return fits ? Scan::Value : Scan::OutOfRange;
}

struct Duration {
    Scan scan = Scan::NoMatch;
    qint64 seconds = 0;
};

// "P%dDT%dH%dM%dS": a duration in seconds, OutOfRange when a part or the sum does not fit 64 bits.
Duration durationSeconds(QByteArrayView t)
{
    // All four parts must be present and in order: P0DT0H5M0S gives 300, while PT5M is no match
    // and is left to the plain number conversion in valueForString.
    if (!t.startsWith('P'))
        return {};
    qsizetype pos = 1;
    qint64 parts[4] = {};
    const char units[4] = {'D', 'H', 'M', 'S'};
    bool fits = true;
    for (int i = 0; i < 4; ++i) {
        if (i == 1 && !(pos < t.size() && t[pos++] == 'T'))
            return {};
        const Scan scan = readInt(t, pos, parts[i]);
        if (scan == Scan::NoMatch)
            return {};
        // An overflowing part does not stop the scan, so text that breaks the pattern further on
        // is still NoMatch.
        fits = fits && scan == Scan::Value;
        // The last number needs no unit after it, as with scanf.
        if (i < 3 && !(pos < t.size() && t[pos++] == units[i]))
            return {};
    }
    qint64 total = parts[0];
    const int factors[3] = {24, 60, 60};
    // Each step scales the total to the next smaller unit and adds that part. P1DT2H3M4S goes 1,
    // 26, 1563, 93784.
    for (int i = 0; i < 3 && fits; ++i)
        fits = !__builtin_mul_overflow(total, factors[i], &total) && !__builtin_add_overflow(total, parts[i + 1], &total);
    return fits ? Duration{Scan::Value, total} : Duration{Scan::OutOfRange, 0};
}

// A number that does not fit its field is a conversion error: logged, the field left unset.
BWFieldValue numberOutOfRange(QByteArrayView text)
{
    platform::logError(QStringLiteral("Could not convert XML number value %1").arg(QString::fromUtf8(text)));
    return {};
}

enum class FrameKind { Object, Simple, Fault, FaultText };

// The pointers own nothing: an object is kept alive by m_root or by the parent it was stored in.
struct Frame {
    FrameKind kind;
    BWGeneratedObject* object;              // Object: the object; Simple: the owner of the field
    const BWPropertyDescriptor* descriptor; // Simple: the field
    bool isFaultCode = false;               // FaultText: faultcode, else faultstring
};

// Good for one run only, because finish moves the result out and nothing resets the stack, the
// counters or the flags.
class Parser {
public:
    Parser(const BWTypeInfo& type, bool soap) : m_type(type), m_soap(soap) {}

    BWParseResult run(const QByteArray& input)
    {
        const QByteArray data = dataByRemovingNilCharacters(input);
        XML_Parser p = XML_ParserCreate(nullptr);
        if (!p) {
            m_result.error = QStringLiteral("out of memory");
            return finish();
        }
        m_parser = p;
        XML_SetUserData(p, this);
        XML_SetElementHandler(p, &Parser::onStart, &Parser::onEnd);
        XML_SetStartDoctypeDeclHandler(p, &Parser::onDoctype);
        XML_SetParamEntityParsing(p, XML_PARAM_ENTITY_PARSING_NEVER);

        const char* bytes = data.constData();
        qsizetype left = data.size();
        // XML_Parse takes its length as an int, so the input goes in pieces of at most 268435456
        // bytes: 600000000 bytes make two full pieces and a final one of 63129088.
        constexpr qsizetype kChunk = 1 << 28;
        XML_Status status = XML_STATUS_OK;
        // The body runs once even for empty input, so that expat gets its final call and reports
        // that there is no element.
        do {
            const qsizetype n = std::min(left, kChunk);
            status = XML_Parse(p, bytes, int(n), n == left ? XML_TRUE : XML_FALSE);
            bytes += n;
            left -= n;
        } while (status == XML_STATUS_OK && left > 0);
        // After fail, XML_Parse returns an error too; the message stored by then says more than
        // expat's notice of an aborted parse, so it is kept. The code and position are read from
        // p, hence before it is freed.
        if (status != XML_STATUS_OK && m_result.error.isEmpty()) {
            m_result.error = QStringLiteral("%1 at line %2, column %3")
                                 .arg(QString::fromUtf8(XML_ErrorString(XML_GetErrorCode(p))))
                                 .arg(XML_GetCurrentLineNumber(p))
                                 .arg(XML_GetCurrentColumnNumber(p));
        }
        XML_ParserFree(p);
        return finish();
    }

private:
    BWParseResult finish()
    {
        if (!m_result.error.isEmpty()) {
            platform::logError(QStringLiteral("parser found error: %1").arg(m_result.error));
            m_result.object.reset(); // a partly filled object is never handed out
        } else {
            // Without an error there is an object even for a Fault or a body with no element;
            // isFault and foundResponseElement tell the caller about those cases.
            m_result.object = m_root ? m_root : m_type.create();
        }
        return std::move(m_result);
    }

    // Called from within the callbacks, where m_parser is set. The first message wins, since expat
    // may still make some calls after XML_StopParser.
    void fail(const QString& error)
    {
        if (m_result.error.isEmpty())
            m_result.error = error;
        XML_StopParser(m_parser, XML_FALSE);
    }

    static void onDoctype(void* self, const XML_Char*, const XML_Char*, const XML_Char*, int)
    {
        static_cast<Parser*>(self)->fail(QStringLiteral("a document type declaration is not allowed"));
    }

    static void onStart(void* self, const XML_Char* name, const XML_Char** attributes)
    {
        Parser* parser = static_cast<Parser*>(self);
        parser->start(name, attributes);
        // Must follow start, as the choice depends on the frame that is now on top.
        parser->updateTextHandler();
    }
    static void onEnd(void* self, const XML_Char* name)
    {
        Parser* parser = static_cast<Parser*>(self);
        parser->end(name);
        parser->updateTextHandler();
    }
    static void onText(void* self, const XML_Char* text, int length)
    {
        // Appended, because expat may deliver one stretch of text in several calls.
        static_cast<Parser*>(self)->m_text.append(text, size_t(length));
    }

    // Character data is asked for only where it is kept; expat then skips the rest cheaply.
    void updateTextHandler()
    {
        const bool wanted = collecting();
        if (wanted != m_textHandlerSet) {
            XML_SetCharacterDataHandler(m_parser, wanted ? &Parser::onText : nullptr);
            m_textHandlerSet = wanted;
        }
    }

    bool collecting() const
    {
        if (m_skipDepth > 0 || m_frames.empty())
            return false;
        const Frame& top = m_frames.back();
        return top.kind == FrameKind::Simple || top.kind == FrameKind::FaultText ||
               (top.kind == FrameKind::Object && top.object->hasSimpleContent());
    }

    void start(const char* name, const char** attributes)
    {
        // Skipped elements count as well, so the cap holds for the whole document: level 256
        // passes, level 257 fails.
        if (++m_depth > kMaxElementDepth) {
            fail(QStringLiteral("elements nested deeper than %1").arg(kMaxElementDepth));
            return;
        }
        // Inside a skipped subtree tags are only counted, so that end can recognise where it
        // closes. For an unknown x holding one y the counter goes 1, 2, 1, 0.
        if (m_skipDepth > 0) {
            ++m_skipDepth;
            return;
        }
        if (m_frames.empty()) {
            startOutside(name, attributes);
            return;
        }
        // A new tag drops the text before it, so a value broken up by markup keeps just what
        // follows its last direct child.
        m_text.clear();
        // A copy, because push_back below can move the stack's storage.
        const Frame top = m_frames.back();
        if (top.kind == FrameKind::Fault) {
            const char* local = localName(name);
            if (std::strcmp(local, "faultcode") == 0 || std::strcmp(local, "faultstring") == 0)
                m_frames.push_back({FrameKind::FaultText, nullptr, nullptr, std::strcmp(local, "faultcode") == 0});
            else
                m_skipDepth = 1;
            return;
        }
        if (top.kind != FrameKind::Object) {
            m_skipDepth = 1; // markup inside a text value is no field
            return;
        }
        const BWPropertyDescriptor* d = top.object->typeInfo().descriptorForElement(name);
        if (!d) {
            m_skipDepth = 1;
            return;
        }
        if (d->objectType) {
            BWObjectPtr child = d->objectType->create();
            // Taken before the move empties child. The frame relies on the parent keeping the
            // child alive until the end tag.
            BWGeneratedObject* raw = child.get();
            if (d->multi)
                top.object->appendObject(d->slot, std::move(child));
            else
                top.object->setFieldValue(d->slot, std::move(child));
            applyAttributes(*raw, attributes);
            m_frames.push_back({FrameKind::Object, raw, nullptr});
        } else {
            // The frame holds the owner, as the value is stored there at the end tag, once its
            // text is complete. Attributes of such an element are ignored.
            m_frames.push_back({FrameKind::Simple, top.object, d});
        }
    }

    // A start tag outside the response element: the SOAP envelope, or the document's root.
    void startOutside(const char* name, const char** attributes)
    {
        if (m_soap) {
            // The suffixes include the colon, so only prefixed names match. No frame is pushed, so
            // the children of these elements come through here too and are ignored while
            // m_insideBody is false.
            if (endsWith(name, ":Envelope") || endsWith(name, ":Header"))
                return;
            if (endsWith(name, ":Body")) {
                m_insideBody = true;
                return;
            }
            if (!m_insideBody)
                return;
        }
        if (m_rootSeen) {
            m_skipDepth = 1; // the answer is the first element only
            return;
        }
        m_rootSeen = true;
        m_text.clear();
        if (m_soap && std::strcmp(localName(name), "Fault") == 0) {
            m_result.isFault = true;
            m_frames.push_back({FrameKind::Fault, nullptr, nullptr});
            return;
        }
        const QByteArray expected = m_type.elementName().toUtf8();
        // The comparison covers the prefix, and a type without an element name accepts any
        // element. The object is filled even on a mismatch, but ok then returns false.
        m_result.foundResponseElement = expected.isEmpty() || expected == name;
        m_root = m_type.create();
        applyAttributes(*m_root, attributes);
        m_frames.push_back({FrameKind::Object, m_root.get(), nullptr});
    }

    void end(const char* name)
    {
        --m_depth;
        // The tests run in the same order as in start, so that an end tag undoes what its own
        // start tag did.
        if (m_skipDepth > 0) {
            --m_skipDepth;
            return;
        }
        if (m_frames.empty()) {
            // Reached only with no frame open, so an element of that name inside the answer does
            // not clear the flag.
            if (m_soap && endsWith(name, ":Body"))
                m_insideBody = false;
            return;
        }
        const Frame frame = m_frames.back();
        m_frames.pop_back();
        switch (frame.kind) {
        case FrameKind::Simple: {
            BWFieldValue value = valueForString(*frame.descriptor, m_text);
            // Only text goes into a list here: a value of another type or an unset one adds
            // nothing.
            if (frame.descriptor->multi) {
                if (const QString* s = std::get_if<QString>(&value))
                    frame.object->appendText(frame.descriptor->slot, *s);
            } else {
                frame.object->setFieldValue(frame.descriptor->slot, std::move(value));
            }
            break;
        }
        case FrameKind::Object:
            // An object whose content is text keeps it in the field named contents, converted to
            // that field's kind.
            if (frame.object->hasSimpleContent())
                for (const BWPropertyDescriptor& d : frame.object->parsedProperties())
                    if (d.nameUtf8 == "contents")
                        frame.object->setFieldValue(d.slot, valueForString(d, m_text));
            break;
        case FrameKind::FaultText:
            (frame.isFaultCode ? m_result.faultCode : m_result.faultString) = QString::fromUtf8(m_text);
            break;
        case FrameKind::Fault:
            break;
        }
        // Otherwise the text of a finished child would run into that of its parent.
        m_text.clear();
    }

    // Attributes of a new object: those whose name is one of its attribute descriptors' names.
    void applyAttributes(BWGeneratedObject& object, const char** attributes)
    {
        if (!attributes[0])
            return;
        const BWDescriptorTable& table = object.parsedProperties();
        // expat passes names and values in turn, ended by a null pointer. Names are compared whole
        // and with their case; one without a matching descriptor is ignored.
        for (const char** a = attributes; a[0]; a += 2)
            for (const BWPropertyDescriptor& d : table)
                if (d.attribute && d.nameUtf8 == a[0]) {
                    object.setFieldValue(d.slot, valueForString(d, QByteArrayView(a[1])));
                    break;
                }
    }

    const BWTypeInfo& m_type;
    const bool m_soap;
    XML_Parser m_parser = nullptr;
    BWParseResult m_result;
    // Set by the first element unless that is a Fault; owns the tree the frames point into.
    BWObjectPtr m_root;
    std::vector<Frame> m_frames;
    std::string m_text;
    int m_depth = 0;
    // Open elements of the subtree being skipped; 0 while elements are being read.
    int m_skipDepth = 0;
    bool m_insideBody = false;
    bool m_rootSeen = false;
    bool m_textHandlerSet = false;
};

} // namespace

QByteArray dataByRemovingNilCharacters(const QByteArray& data)
{
    if (!data.contains('\0'))
        return data;
    QByteArray out;
    out.reserve(data.size());
    for (char c : data)
        if (c != '\0')
            out.append(c);
    return out;
}

BWFieldValue valueForString(const BWPropertyDescriptor& d, QByteArrayView text)
{
    switch (d.kind) {
    case BWFieldKind::Text:
    case BWFieldKind::TextList:
    case BWFieldKind::Object:
    case BWFieldKind::ObjectList:
        return QString::fromUtf8(text.data(), text.size());
    case BWFieldKind::Date: {
        // The log tells text without a date's form from text that has the form but yields no date.
        // Both leave the field unset.
        const bw::date::ParsedDate parsed = bw::date::parseWireText(text);
        if (!parsed.patternMatched)
            platform::logError(QStringLiteral("Error parsing date %1").arg(QString::fromUtf8(text)));
        else if (!parsed.date)
            platform::logError(QStringLiteral("Error creating date from %1").arg(QString::fromUtf8(text)));
        return parsed.date ? BWFieldValue(*parsed.date) : BWFieldValue();
    }
    case BWFieldKind::Bool: {
        // Apart from case the match is exact, so a value with blanks around it is logged and left
        // to boolFromText.
        if (equalsIgnoringCase(text, "false") || text == "0" || equalsIgnoringCase(text, "no"))
            return false;
        if (equalsIgnoringCase(text, "true") || text == "1" || equalsIgnoringCase(text, "yes"))
            return true;
        const QString s = QString::fromUtf8(text.data(), text.size());
        platform::logError(QStringLiteral("Could not parse XML bool value %1").arg(s));
        return BWGeneratedObject::boolFromText(s);
    }
    case BWFieldKind::Double: {
        // The duration form is tried first, so P1DT0H0M0S gives 86400. A plain number fails at its
        // first character and goes on below.
        const Duration duration = durationSeconds(text);
        if (duration.scan == Scan::Value)
            return double(duration.seconds);
        if (duration.scan == Scan::OutOfRange)
            return numberOutOfRange(text);
        if (const auto value = BWGeneratedObject::doubleFromTextInRange(QString::fromUtf8(text.data(), text.size())))
            return *value;
        return numberOutOfRange(text);
    }
    case BWFieldKind::Int64: {
        const Duration duration = durationSeconds(text);
        if (duration.scan == Scan::Value)
            return duration.seconds;
        // The text has a duration's form, so it is not tried again as a plain number.
        if (duration.scan == Scan::OutOfRange)
            return numberOutOfRange(text);
        if (const auto value = BWGeneratedObject::integerFromTextInRange(QString::fromUtf8(text.data(), text.size())))
            return *value;
        return numberOutOfRange(text);
    }
    }
    return {};
}

BWParseResult parseSOAPResponse(const BWTypeInfo& type, const QByteArray& data)
{
    return Parser(type, true).run(data);
}

BWParseResult parseXMLDocument(const BWTypeInfo& type, const QByteArray& data)
{
    // Without the envelope handling the document's root is the answer itself, and an element named
    // Fault is read like any other.
    return Parser(type, false).run(data);
}

} // namespace bw::xml
