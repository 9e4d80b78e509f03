/*
 * Locks, unlocks and queries the login collection of the desktop's Secret Service through
 * synchronous D-Bus calls. Each entry point takes a reference to the shared session bus, makes its
 * calls through one helper and drops the reference. Locking and unlocking return an empty string
 * on success and a message on failure. Unlocking needs several steps in order: read the password
 * file, open a session, send the password under that session, close it.
 */
#include "tests/support/platform/TestKeyring.h"

#include <QtCore/QFile>

// GLib's D-Bus headers use "signals" as a field name, which Qt defines as a macro.
#ifdef signals
#undef signals
#endif
#include <gio/gio.h>

namespace testsupport {

namespace {

constexpr const char* kService = "org.freedesktop.secrets";
constexpr const char* kServicePath = "/org/freedesktop/secrets";
constexpr const char* kCollection = "/org/freedesktop/secrets/collection/login";
// Limits each D-Bus call separately, so unlocking, with three calls, can wait up to about 30
// seconds.
constexpr int kCallTimeoutMs = 10000;

// Owns the outcome of one D-Bus call, either a reply or an error, and frees it at scope end. Use a
// new one per call, since GLib expects the error pointer to be null on entry.
struct Call {
    GError* error = nullptr;
    GVariant* reply = nullptr;
    ~Call()
    {
        g_clear_error(&error);
        if (reply)
            g_variant_unref(reply);
    }
    QString failure(const char* what) const
    {
        return QStringLiteral("%1: %2").arg(QLatin1String(what), error ? QString::fromUtf8(error->message) : QString());
    }
};

// The process's shared session bus: a plain session opened on it stays valid for later calls.
GDBusConnection* sessionBus(QString* failure)
{
    // The caller owns a reference to the returned bus and must release it. The failure text is
    // written only when the result is null.
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        *failure = QStringLiteral("no session bus: %1").arg(QString::fromUtf8(error->message));
        g_clear_error(&error);
    }
    return bus;
}

void call(GDBusConnection* bus, const char* path, const char* interface, const char* method, GVariant* parameters,
          const char* replyType, Call* result)
{
    // Takes over the floating parameters, so callers do not free them. A reply whose type differs
    // from replyType comes back as an error, which lets callers unpack replies without checking
    // their type.
    result->reply = g_dbus_connection_call_sync(bus, kService, path, interface, method, parameters,
                                                G_VARIANT_TYPE(replyType), G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs,
                                                nullptr, &result->error);
}

} // namespace

QString lockTestKeyring()
{
    QString failure;
    GDBusConnection* bus = sessionBus(&failure);
    if (!bus)
        return failure;
    const char* collections[] = {kCollection};
    Call locked;
    call(bus, kServicePath, "org.freedesktop.Secret.Service", "Lock",
         g_variant_new("(@ao)", g_variant_new_objv(collections, 1)), "(aoo)", &locked);
    g_object_unref(bus);
    // Any reply counts as success; the object paths it carries are not examined.
    return locked.reply ? QString() : locked.failure("Lock");
}

QString unlockTestKeyring()
{
    QFile file(qEnvironmentVariable("QUORVEL_TEST_KEYRING_PASSWORD_FILE"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("no keyring password (run under scripts/with-test-keyring.sh)");
    // Sent byte for byte, so a newline at the end of the file would become part of the password.
    QByteArray password = file.readAll();
    QString failure;
    GDBusConnection* bus = sessionBus(&failure);
    if (!bus)
        return failure;
    Call session;
    call(bus, kServicePath, "org.freedesktop.Secret.Service", "OpenSession",
         g_variant_new("(sv)", "plain", g_variant_new_string("")), "(vo)", &session);
    if (session.reply) {
        const gchar* sessionPath = nullptr;
        GVariant* output = nullptr;
        // The & borrows the path from the reply, so it is valid only while session lives; output
        // is a new reference and is released right away.
        g_variant_get(session.reply, "(v&o)", &output, &sessionPath);
        g_variant_unref(output);
        // The gnome-keyring daemon's own way in without a prompt; a plain session carries the password as it is.
        GVariant* secret = g_variant_new("(o@ay@ays)", sessionPath,
                                         g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, "", 0, 1),
                                         g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, password.constData(),
                                                                   gsize(password.size()), 1),
                                         "text/plain");
        Call unlocked;
        // The @ hands the floating secret over to the parameters, so it needs no unref of its own.
        call(bus, kServicePath, "org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface", "UnlockWithMasterPassword",
             g_variant_new("(o@(oayays))", kCollection, secret), "()", &unlocked);
        failure = unlocked.reply ? QString() : unlocked.failure("UnlockWithMasterPassword");
        Call closed;
        // The outcome is ignored so that a failed close cannot replace the result of the unlock.
        call(bus, sessionPath, "org.freedesktop.Secret.Session", "Close", nullptr, "()", &closed);
    } else {
        failure = session.failure("OpenSession");
    }
    // Overwrites the bytes read from the file, whether or not the session could be opened.
    password.fill('\0');
    g_object_unref(bus);
    return failure;
}

// An empty optional means the state could not be read, from a missing bus or a failed call, and
// must not be taken for unlocked.
std::optional<bool> testKeyringLocked()
{
    QString failure;
    GDBusConnection* bus = sessionBus(&failure);
    if (!bus)
        return std::nullopt;
    Call property;
    call(bus, kCollection, "org.freedesktop.DBus.Properties", "Get",
         g_variant_new("(ss)", "org.freedesktop.Secret.Collection", "Locked"), "(v)", &property);
    g_object_unref(bus);
    if (!property.reply)
        return std::nullopt;
    GVariant* value = nullptr;
    // Properties.Get wraps its result in a variant; unpacking it yields a new reference that has
    // to be released after the boolean is read.
    g_variant_get(property.reply, "(v)", &value);
    const bool locked = g_variant_get_boolean(value);
    g_variant_unref(value);
    return locked;
}

} // namespace testsupport
