#include "soap/URLRequest.h"

QByteArray valueForHTTPHeaderField(const HTTPHeaderFields& fields, const QByteArray& name)
{
    for (const auto& field : fields) {
        if (field.first.compare(name, Qt::CaseInsensitive) == 0)
            return field.second;
    }
    return {};
}

void URLRequest::setValue(const QByteArray& value, const QByteArray& headerField)
{
    headerFields.removeIf([&](const auto& field) { return field.first.compare(headerField, Qt::CaseInsensitive) == 0; });
    headerFields.append({headerField, value});
}
