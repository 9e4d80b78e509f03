/*
 * Keeps header fields as an ordered list of name and value pairs that lookup and replacement scan
 * while ignoring case, and loads extra PEM certificates from a file named by an environment
 * variable.
 */
#include "soap/URLRequest.h"

#include "platform/Log.h"

#include <QtCore/QFile>

QByteArray valueForHTTPHeaderField(const HTTPHeaderFields& fields, const QByteArray& name)
{
    // The first match wins, so with a repeated field such as two Set-Cookie lines only the earlier
    // value is returned.
    for (const auto& field : fields) {
        if (field.first.compare(name, Qt::CaseInsensitive) == 0)
            return field.second;
    }
    return {};
}

void URLRequest::setValue(const QByteArray& value, const QByteArray& headerField)
{
    // Removes every field of that name, whatever its case, so no duplicate survives. The new one
    // goes to the end: setting "accept" on Accept, Host leaves Host, accept.
    headerFields.removeIf([&](const auto& field) { return field.first.compare(headerField, Qt::CaseInsensitive) == 0; });
    headerFields.append({headerField, value});
}

QByteArray additionalTrustedCertificatesNamedBy(const char* variable)
{
    const QString path = qEnvironmentVariable(variable);
    if (path.isEmpty())
        return {};
    QFile file(path);
    QByteArray pem;
    // A CA bundle is small; anything larger is no certificate file.
    if (file.open(QIODevice::ReadOnly) && file.size() <= 1024 * 1024)
        pem = file.readAll();
    // An unopened or oversized file leaves pem empty and so fails here too. Only the marker is
    // looked for; the certificate itself is not parsed.
    if (!pem.contains("-----BEGIN CERTIFICATE-----")) {
        platform::logError(QStringLiteral("%1 names %2, which holds no PEM certificate; only the system's "
                                          "certificates are trusted")
                               .arg(QLatin1String(variable), path));
        return {};
    }
    return pem;
}
