#pragma once
// Reads the update feed into release records with expat: no namespace processing, no DOCTYPE (so no
// entity expansion), nesting capped. A broken document yields the releases read before the fault.

#include "updater/BWUpdaterRelease.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>

class BWUpdaterReleaseParser {
public:
    static constexpr int kMaxElementDepth = 64;

    static BWUpdaterReleaseParser parserWithReleaseData(const QByteArray& data);
    explicit BWUpdaterReleaseParser(QByteArray data) : m_data(std::move(data)) {}

    // Parses once; later calls do nothing.
    void parse();
    QList<BWUpdaterReleasePtr> parsedReleases() const { return m_releases; }
    BWUpdaterReleasePtr lastRelease() const { return m_releases.isEmpty() ? nullptr : m_releases.last(); }
    // Why parsing stopped early (a DOCTYPE, too deep nesting, a syntax error); empty when it did not.
    QString error() const { return m_error; }

    static BWSystemVersion systemVersionFromString(const QString& text);
    static std::optional<QDate> dateFromString(const QString& text);

    // Element that carries a release's signature.
    static constexpr const char* kSignatureElement = "EdSignature";

private:
    struct Handlers;
    QByteArray m_data;
    bool m_parsed = false;
    QString m_error;
    QList<BWUpdaterReleasePtr> m_releases;
    QByteArray m_currentElement;
    QByteArray m_characters;
    QByteArray m_cdata;
    bool m_inCdata = false;
    QString m_applicationName;
    bool m_insideReleases = false;
    int m_depth = 0;
};
