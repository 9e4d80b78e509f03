/*
 * Runs expat over the whole feed in one call and builds one record for each Release element. The
 * callbacks share their state through the parser object: text gathers between tags and is assigned
 * to a field at the end tag, while CDATA sections gather separately and become the notes and
 * conditions. Records take the application name known when they open, so AppName has to come
 * before them in the feed. Titles are made at the very end, when the fields are in place.
 */
#include "updater/BWUpdaterReleaseParser.h"

#include <expat.h>
#include <unicode/ucnv.h>

#include <algorithm>
#include <climits>
#include <cstring>

// Nested in the class so that these plain functions, which expat can call, reach the private
// members. Expat hands each of them the user data, which parse sets to the parser object.
struct BWUpdaterReleaseParser::Handlers {
    static BWUpdaterReleaseParser& self(void* data) { return *static_cast<BWUpdaterReleaseParser*>(data); }

    static void stop(void* data, const QString& why)
    {
        BWUpdaterReleaseParser& p = self(data);
        // The first reason is kept. Stopping also makes XML_Parse report an error, and parse
        // leaves m_error alone when it is already set.
        if (p.m_error.isEmpty())
            p.m_error = why;
        XML_StopParser(s_parser, XML_FALSE);
    }

    static void onStart(void* data, const XML_Char* name, const XML_Char**)
    {
        BWUpdaterReleaseParser& p = self(data);
        // The root element has depth 1, so 64 levels are accepted and the 65th stops the parser.
        if (++p.m_depth > kMaxElementDepth) {
            stop(data, QStringLiteral("The update feed nests elements too deeply."));
            return;
        }
        if (std::strcmp(name, "Releases") == 0) {
            p.m_insideReleases = true;
        } else if (std::strcmp(name, "Release") == 0) {
            // The record joins the list at its start tag, and onEnd then fills the last one in the
            // list. A release cut off by a fault therefore stays, with the fields read so far.
            auto release = std::make_shared<BWUpdaterRelease>();
            release->applicationName = p.m_applicationName;
            p.m_releases.append(std::move(release));
        }
        p.m_currentElement = name;
        // Text is counted from the most recent tag, so the white space between elements does not
        // end up in a value.
        p.m_characters.clear();
    }

    static void onEnd(void* data, const XML_Char* name)
    {
        BWUpdaterReleaseParser& p = self(data);
        --p.m_depth;
        const QString text = QString::fromUtf8(p.m_characters);
        if (std::strcmp(name, "AppName") == 0) {
            p.m_applicationName = text;
        } else if (std::strcmp(name, "Releases") == 0) {
            p.m_insideReleases = false;
        } else if (p.m_insideReleases && !p.m_releases.isEmpty()) {
            BWUpdaterRelease& r = *p.m_releases.last();
            // Values are used untrimmed: only the exact text YES sets a flag, so "yes" or a padded
            // YES leaves it false.
            if (std::strcmp(name, "Version") == 0)
                r.versionString = text;
            else if (std::strcmp(name, "BundleVersion") == 0)
                r.bundleVersion = text;
            else if (std::strcmp(name, "Date") == 0)
                r.date = dateFromString(text);
            else if (std::strcmp(name, "DownloadLink") == 0)
                r.fileURL = QUrl(text, QUrl::StrictMode);
            else if (std::strcmp(name, "IsBeta") == 0)
                r.isBeta = text == u"YES";
            else if (std::strcmp(name, "ShowOnWebsite") == 0)
                r.showOnWebsite = text == u"YES";
            else if (std::strcmp(name, "MinSystemVersion") == 0)
                r.minSystemVersion = systemVersionFromString(text);
            else if (std::strcmp(name, kSignatureElement) == 0)
                r.DSASignature = text;
        }
        p.m_characters.clear();
    }

    static void onCharacters(void* data, const XML_Char* s, int length)
    {
        BWUpdaterReleaseParser& p = self(data);
        // Expat may deliver one run of text in several pieces, so each piece is appended. CDATA
        // text passes through here as well and goes into both buffers.
        p.m_characters.append(s, length);
        if (p.m_inCdata)
            p.m_cdata.append(s, length);
    }

    static void onStartCdata(void* data)
    {
        BWUpdaterReleaseParser& p = self(data);
        p.m_inCdata = true;
        p.m_cdata.clear();
    }

    static void onEndCdata(void* data)
    {
        BWUpdaterReleaseParser& p = self(data);
        p.m_inCdata = false;
        if (p.m_releases.isEmpty())
            return;
        // Notes and conditions come from CDATA only and are kept as the UTF-8 bytes that expat
        // delivers. The element that was opened last decides which of the two is meant.
        if (p.m_currentElement == "Changes")
            p.m_releases.last()->releaseNotes = p.m_cdata;
        else if (p.m_currentElement == "UpdateConditions")
            p.m_releases.last()->updateConditions = p.m_cdata;
    }

    static void onDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int)
    {
        // Expat calls this before it reads the internal subset, so entities declared there are
        // never defined.
        stop(data, QStringLiteral("The update feed declares a DOCTYPE, which is not accepted."));
    }

    // Expat knows UTF-8, UTF-16, ISO-8859-1 and ASCII; any other single-byte encoding a feed declares
    // (windows-1252 is common) is read through ICU's table of it.
    static int onUnknownEncoding(void*, const XML_Char* name, XML_Encoding* info)
    {
        UErrorCode status = U_ZERO_ERROR;
        UConverter* converter = ucnv_open(name, &status);
        if (U_FAILURE(status) || !converter)
            return XML_STATUS_ERROR;
        const bool singleByte = ucnv_getMinCharSize(converter) == 1 && ucnv_getMaxCharSize(converter) == 1;
        // ICU would otherwise put a substitute character in place of an unmapped byte; with this
        // callback the conversion fails and the byte can be marked below.
        ucnv_setToUCallBack(converter, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
        // Each byte is converted on its own to fill expat's table; in windows-1252, byte 0x80
        // becomes 0x20AC, the euro sign. Multi-byte encodings skip the loop and are refused at the
        // end.
        for (int byte = 0; singleByte && U_SUCCESS(status) && byte < 256; ++byte) {
            const char in = char(byte);
            UChar out[2] = {};
            UErrorCode one = U_ZERO_ERROR;
            const int32_t length = ucnv_toUChars(converter, out, 2, &in, 1, &one);
            ucnv_reset(converter);
            // Unmapped bytes and ones that would need a surrogate pair are errors in the document.
            info->map[byte] = U_SUCCESS(one) && length == 1 && !U16_IS_SURROGATE(out[0]) ? int(out[0]) : -1;
        }
        ucnv_close(converter);
        info->data = nullptr;
        // No conversion function is needed, because the table holds only characters and -1, never
        // the lower values that announce multi-byte sequences.
        info->convert = nullptr;
        info->release = nullptr;
        return singleByte && U_SUCCESS(status) ? XML_STATUS_OK : XML_STATUS_ERROR;
    }

    // The user data is the parser object, so stop finds the expat handle here. It is set only
    // while parse runs, and each thread has its own.
    static thread_local XML_Parser s_parser;
};

thread_local XML_Parser BWUpdaterReleaseParser::Handlers::s_parser = nullptr;

BWUpdaterReleaseParser BWUpdaterReleaseParser::parserWithReleaseData(const QByteArray& data)
{
    return BWUpdaterReleaseParser(data);
}

void BWUpdaterReleaseParser::parse()
{
    if (m_parsed)
        return;
    // Set before any work, so a failed parse is not repeated either.
    m_parsed = true;
    // Without a given encoding, expat goes by the document's own declaration or byte order mark.
    XML_Parser parser = XML_ParserCreate(nullptr);
    if (!parser) {
        m_error = QStringLiteral("Out of memory.");
        return;
    }
    Handlers::s_parser = parser;
    XML_SetUserData(parser, this);
    XML_SetElementHandler(parser, &Handlers::onStart, &Handlers::onEnd);
    XML_SetCharacterDataHandler(parser, &Handlers::onCharacters);
    XML_SetCdataSectionHandler(parser, &Handlers::onStartCdata, &Handlers::onEndCdata);
    XML_SetStartDoctypeDeclHandler(parser, &Handlers::onDoctype);
    XML_SetUnknownEncodingHandler(parser, &Handlers::onUnknownEncoding, nullptr);
    // Feeds are capped far below 2 GB before they get here.
    const XML_Status status = XML_Parse(parser, m_data.constData(), int(std::min<qsizetype>(m_data.size(), INT_MAX)),
                                        XML_TRUE);
    if (status == XML_STATUS_ERROR && m_error.isEmpty())
        m_error = QStringLiteral("%1 at line %2")
                      .arg(QString::fromUtf8(XML_ErrorString(XML_GetErrorCode(parser))))
                      .arg(XML_GetCurrentLineNumber(parser));
    Handlers::s_parser = nullptr;
    XML_ParserFree(parser);
    // Version and build arrive in elements inside the release, so titles can only be made now.
    // Releases kept from a broken feed get theirs too.
    for (const BWUpdaterReleasePtr& release : m_releases)
        release->generateTitle();
}

BWSystemVersion BWUpdaterReleaseParser::systemVersionFromString(const QString& text)
{
    return BWMacOSXVersion::systemVersionFromString(text);
}

std::optional<QDate> BWUpdaterReleaseParser::dateFromString(const QString& text)
{
    const QDate date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    // Text in another form and impossible days such as February 30 leave the release without a
    // date.
    if (!date.isValid())
        return std::nullopt;
    return date;
}
