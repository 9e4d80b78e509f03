/*
 * Reads, writes and removes text attributes of files through the system's xattr calls. The three
 * operations share one path: the arguments are asserted, systemName turns the name into its stored
 * form or an empty one, and checkName turns an empty one into an error text. A failed system call
 * is reported with the text for errno. A failed assertion returns without touching the error text.
 */
#include "kit_extras/fileattributes/BWXattrEditor.h"

#include "platform/Assert.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QStringDecoder>

#include <sys/xattr.h>

#include <cerrno>
#include <cstring>

namespace {

bool fail(QString* error, const QString& message)
{
    if (error)
        *error = message;
    return false;
}

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

bool checkName(const QByteArray& systemName, const QString& name, QString* error)
{
    if (!systemName.isEmpty())
        return true;
    return fail(error, QCoreApplication::translate("BWXattrEditor", "\"%1\" is not a name for a user attribute.").arg(name));
}

} // namespace

QByteArray BWXattrEditor::systemName(const QString& name)
{
    const QByteArray bytes = name.toUtf8();
    // Measured before the prefix is added: 250 bytes plus the 5 of "user." make 255, the longest
    // name Linux accepts.
    if (bytes.isEmpty() || bytes.contains('\0') || bytes.size() > 250)
        return {};
    if (bytes.startsWith("user."))
        return bytes.size() > 5 ? bytes : QByteArray();
    for (const char* other : {"trusted.", "security.", "system."})
        if (bytes.startsWith(other))
            return {};
    return "user." + bytes;
}

std::optional<QString> BWXattrEditor::valueForName(const QString& name, const QString& path, QString* error)
{
    if (!QV_PARAMETER_ASSERT(!name.isEmpty()) || !QV_PARAMETER_ASSERT(!path.isEmpty()))
        return std::nullopt;
    const QByteArray attribute = systemName(name);
    if (!checkName(attribute, name, error))
        return std::nullopt;
    char buffer[kMaximumValueLength];
    const ssize_t length = getxattr(QFile::encodeName(path).constData(), attribute.constData(), buffer, sizeof buffer);
    // The call fails with ERANGE instead of cutting the value: 1024 bytes still fit, 1025 do not.
    if (length < 0) {
        fail(error, errno == ERANGE ? QCoreApplication::translate("BWXattrEditor", "The value is longer than %1 bytes.")
                                          .arg(kMaximumValueLength)
                                    : systemError(errno));
        return std::nullopt;
    }
    if (length == 0) {
        fail(error, QCoreApplication::translate("BWXattrEditor", "The value is empty."));
        return std::nullopt;
    }
    // Stateless makes a character cut off at the end count as an error instead of being held back
    // for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode does its work on conversion to QString, so the type must be spelled out and hasError
    // asked afterwards.
    const QString value = decoder.decode(QByteArrayView(buffer, length));
    if (decoder.hasError()) {
        fail(error, QCoreApplication::translate("BWXattrEditor", "The value is not UTF-8 text."));
        return std::nullopt;
    }
    // Success clears an older message here; setValue and removeValueForName leave it as it was.
    if (error)
        error->clear();
    return value;
}

bool BWXattrEditor::setValue(const QString& value, const QString& name, const QString& path, QString* error)
{
    if (!QV_PARAMETER_ASSERT(!value.isEmpty()) || !QV_PARAMETER_ASSERT(!name.isEmpty())
        || !QV_PARAMETER_ASSERT(!path.isEmpty()))
        return false;
    const QByteArray attribute = systemName(name);
    if (!checkName(attribute, name, error))
        return false;
    const QByteArray bytes = value.toUtf8();
    // Flags of 0 create the attribute or replace its value.
    if (setxattr(QFile::encodeName(path).constData(), attribute.constData(), bytes.constData(), size_t(bytes.size()), 0)
        != 0)
        return fail(error, systemError(errno));
    return true;
}

bool BWXattrEditor::removeValueForName(const QString& name, const QString& path, QString* error)
{
    if (!QV_PARAMETER_ASSERT(!name.isEmpty()) || !QV_PARAMETER_ASSERT(!path.isEmpty()))
        return false;
    const QByteArray attribute = systemName(name);
    if (!checkName(attribute, name, error))
        return false;
    // Removing an attribute that is not there fails too.
    if (removexattr(QFile::encodeName(path).constData(), attribute.constData()) != 0)
        return fail(error, systemError(errno));
    return true;
}
