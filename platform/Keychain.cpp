/*
 * Stores, finds, changes and deletes secrets through libsecret's blocking calls to the Secret
 * Service. The item methods first connect, then search by attributes, and turn each GLib error
 * into a KeychainStatus, so callers never see a GError. Small holder structs release the GLib
 * objects on every return path, which is what makes the many early returns possible. A mutex
 * guards the pointer to the process-wide keychain, not the calls made on it.
 */
#include "platform/Keychain.h"

#include <QtCore/QMutex>

#include <algorithm>
#include <utility>

// GLib's D-Bus headers use "signals" as a field name, which Qt defines as a macro.
#ifdef signals
#undef signals
#endif
#include <libsecret/secret.h>

namespace platform {

KeychainStatus KeychainStatus::make(int code, const QString& message)
{
    // An empty message is replaced by the standard text for the code, so most callers pass the
    // code alone.
    KeychainStatus status;
    status.code = code;
    status.message = message.isEmpty() ? messageForCode(code) : message;
    return status;
}

QString KeychainStatus::messageForCode(int code)
{
    switch (code) {
    case ItemNotFound:
        return QStringLiteral("The specified item could not be found in the keychain.");
    case DuplicateItem:
        return QStringLiteral("The specified item already exists in the keychain.");
    case NotAvailable:
        return QStringLiteral("No Secret Service is available. Quorvel keeps credentials only in the desktop's "
                              "keyring (GNOME Keyring or KWallet); start it and try again.");
    case Locked:
        return QStringLiteral("The keyring is locked and was not unlocked.");
    // Codes without a text here, Failure among them, give an empty string; make() needs an
    // explicit message for those.
    default:
        return {};
    }
}

namespace {

QMutex installedMutex;
// Null until current() or install() is first called.
std::shared_ptr<Keychain> installedKeychain;

// The entry with a null name ends the attribute list. The schema is static because callers receive
// a bare pointer to it.
const SecretSchema* itemSchema()
{
    // SECRET_SCHEMA_NONE: libsecret adds and matches "xdg:schema", so only our items are seen.
    static const SecretSchema schema = {
        "org.quorvel.GenericPassword",
        SECRET_SCHEMA_NONE,
        {
            {"itemid", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"description", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    };
    return &schema;
}

// Owns a GLib object, a GError, a hash table or an item list for the length of a call.
struct GErrorHolder {
    // Must be null when its address is passed to a GLib call, so use a fresh holder for each call.
    GError* error = nullptr;
    ~GErrorHolder() { g_clear_error(&error); }
    QString text() const { return error ? QString::fromUtf8(error->message) : QString(); }
};

// The table owns its names and values and frees both with g_free, so only g_strdup copies may go
// in.
struct Attributes {
    GHashTable* table = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free);
    ~Attributes() { g_hash_table_unref(table); }
    void set(const char* name, const QString& value)
    {
        // The copy is needed because the UTF-8 buffer is a temporary that dies with this
        // statement. Setting a name twice keeps the later value.
        g_hash_table_insert(table, g_strdup(name), g_strdup(value.toUtf8().constData()));
    }
};

struct ItemList {
    GList* items = nullptr;
    // Drops the list's reference on each item, so an item pointer taken from the list is good only
    // while the list lives, unless it is given a reference of its own.
    ~ItemList() { g_list_free_full(items, g_object_unref); }
};

struct ServiceRef {
    SecretService* service = nullptr;
    ~ServiceRef()
    {
        // g_object_unref() does not accept null, and the service stays null when connecting
        // failed.
        if (service)
            g_object_unref(service);
    }
};

KeychainStatus statusFromError(const GError* error)
{
    if (!error)
        return KeychainStatus::make(KeychainStatus::Failure, QStringLiteral("unknown Secret Service error"));
    const QString text = QString::fromUtf8(error->message);
    if (error->domain == SECRET_ERROR && error->code == SECRET_ERROR_IS_LOCKED)
        return KeychainStatus::make(KeychainStatus::Locked, text);
    if (error->domain == SECRET_ERROR && error->code == SECRET_ERROR_NO_SUCH_OBJECT)
        return KeychainStatus::make(KeychainStatus::ItemNotFound, text);
    // Failures of the bus, of input and output or of starting a process mean that the service
    // could not be reached. The standard advice comes first and the library's text follows in
    // brackets: "... try again. (text)".
    if (error->domain == G_DBUS_ERROR || error->domain == G_IO_ERROR || error->domain == G_SPAWN_ERROR)
        return KeychainStatus::make(KeychainStatus::NotAvailable,
                                    KeychainStatus::messageForCode(KeychainStatus::NotAvailable) +
                                        QStringLiteral(" (") + text + QLatin1Char(')'));
    return KeychainStatus::make(KeychainStatus::Failure, text);
}

// The connection to the Secret Service with an open session (libsecret keeps one per process).
KeychainStatus connect(ServiceRef* ref)
{
    GErrorHolder error;
    ref->service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error.error);
    if (!ref->service)
        return statusFromError(error.error);
    return KeychainStatus::success();
}

// Every item of ours that matches the attributes, unlocked (a locked keyring prompts), with secrets.
KeychainStatus search(SecretService* service, const Attributes& attributes, ItemList* result)
{
    GErrorHolder error;
    const auto flags =
        static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS);
    result->items = secret_service_search_sync(service, itemSchema(), attributes.table, flags, nullptr, &error.error);
    // The error decides, not the list: a null list without an error means that nothing matched,
    // and that counts as success here.
    if (error.error)
        return statusFromError(error.error);
    return KeychainStatus::success();
}

// Looks items up by item ID and description only; account and service play no part. Success
// guarantees at least one item, so callers may use items->items without a null check. The
// connection is handed back for further calls.
KeychainStatus findItems(const KeychainItemKey& key, ServiceRef* service, ItemList* items)
{
    KeychainStatus status = connect(service);
    if (!status.ok())
        return status;
    Attributes attributes;
    attributes.set("itemid", key.itemID);
    attributes.set("description", key.description);
    status = search(service->service, attributes, items);
    if (status.ok() && !items->items)
        return KeychainStatus::make(KeychainStatus::ItemNotFound);
    return status;
}

KeychainStatus secretOfItem(SecretItem* item, QByteArray* secret)
{
    // The search asks for unlocking, but the user can dismiss the prompt, so an item may still be
    // locked here.
    if (secret_item_get_locked(item))
        return KeychainStatus::make(KeychainStatus::Locked);
    SecretValue* value = secret_item_get_secret(item);
    if (!value)
        return KeychainStatus::make(KeychainStatus::Failure, QStringLiteral("the item's secret could not be read"));
    // The explicit length keeps secrets with zero bytes whole. The bytes belong to the value, so
    // they are copied before it is released. On failure the caller's secret is left untouched.
    gsize length = 0;
    const gchar* bytes = secret_value_get(value, &length);
    *secret = QByteArray(bytes, static_cast<qsizetype>(length));
    secret_value_unref(value);
    return KeychainStatus::success();
}

// The caller owns the returned reference and must release it with secret_value_unref().
SecretValue* newValue(const QByteArray& secret)
{
    return secret_value_new(secret.constData(), secret.size(), "application/octet-stream");
}

} // namespace

// The reference does not share ownership: it stays good while this keychain is installed or
// someone holds the pointer that install() returned for it.
Keychain& Keychain::current()
{
    QMutexLocker lock(&installedMutex);
    if (!installedKeychain)
        installedKeychain = std::make_shared<SecretServiceKeychain>();
    return *installedKeychain;
}

std::shared_ptr<Keychain> Keychain::install(std::shared_ptr<Keychain> keychain)
{
    QMutexLocker lock(&installedMutex);
    if (!keychain)
        keychain = std::make_shared<SecretServiceKeychain>();
    // Returns the previous keychain, which is null if none was in use yet. Passing that null back
    // later simply installs a new default one.
    return std::exchange(installedKeychain, std::move(keychain));
}

KeychainStatus SecretServiceKeychain::find(const KeychainItemKey& key, QByteArray* secret)
{
    ServiceRef service;
    ItemList items;
    const KeychainStatus status = findItems(key, &service, &items);
    if (!status.ok())
        return status;
    // If several items match, the first one in the list is read.
    return secretOfItem(SECRET_ITEM(items.items->data), secret);
}

KeychainStatus SecretServiceKeychain::create(const KeychainItemKey& key, const QString& accountName,
                                             const QString& service, const QByteArray& secret)
{
    ServiceRef connection;
    ItemList existing;
    KeychainStatus status = findItems(key, &connection, &existing);
    if (status.ok())
        return KeychainStatus::make(KeychainStatus::DuplicateItem);
    // Only "not found" clears the way to store. A locked keyring or an unreachable service is
    // reported instead, since neither shows that the item is absent.
    if (status.code != KeychainStatus::ItemNotFound)
        return status;

    Attributes attributes;
    attributes.set("itemid", key.itemID);
    attributes.set("description", key.description);
    attributes.set("account", accountName);
    attributes.set("service", service);
    SecretValue* value = newValue(secret);
    GErrorHolder error;
    // Goes to the default keyring, with the description doubling as the item's label.
    const bool stored = secret_service_store_sync(connection.service, itemSchema(), attributes.table,
                                                  SECRET_COLLECTION_DEFAULT, key.description.toUtf8().constData(),
                                                  value, nullptr, &error.error);
    secret_value_unref(value);
    return stored ? KeychainStatus::success() : statusFromError(error.error);
}

// Replaces the secret of the first match only; the item's attributes stay as they are.
KeychainStatus SecretServiceKeychain::change(const KeychainItemKey& key, const QByteArray& secret)
{
    ServiceRef service;
    ItemList items;
    const KeychainStatus status = findItems(key, &service, &items);
    if (!status.ok())
        return status;
    SecretValue* value = newValue(secret);
    GErrorHolder error;
    const bool changed = secret_item_set_secret_sync(SECRET_ITEM(items.items->data), value, nullptr, &error.error);
    secret_value_unref(value);
    return changed ? KeychainStatus::success() : statusFromError(error.error);
}

KeychainStatus SecretServiceKeychain::remove(const KeychainItemKey& key)
{
    ServiceRef service;
    ItemList items;
    const KeychainStatus status = findItems(key, &service, &items);
    if (!status.ok())
        return status;
    // Deletes every match, not just the first. A failure ends the loop, and items deleted before
    // it stay deleted.
    for (GList* node = items.items; node; node = node->next) {
        GErrorHolder error;
        if (!secret_item_delete_sync(SECRET_ITEM(node->data), nullptr, &error.error))
            return statusFromError(error.error);
    }
    return KeychainStatus::success();
}

// Succeeds as soon as a session opens, whether or not the keyring is locked.
KeychainStatus SecretServiceKeychain::checkAvailable()
{
    ServiceRef service;
    return connect(&service);
}

KeychainStatus SecretServiceKeychain::checkUnlocked()
{
    ServiceRef service;
    const KeychainStatus status = connect(&service);
    if (!status.ok())
        return status;
    GErrorHolder error;
    // The collection is fetched without loading its items, since only its lock state is needed.
    // Nothing here asks for unlocking.
    SecretCollection* collection = secret_collection_for_alias_sync(service.service, SECRET_COLLECTION_DEFAULT,
                                                                    SECRET_COLLECTION_NONE, nullptr, &error.error);
    if (!collection) // no default keyring yet: nothing stored in it is locked
        return error.error ? statusFromError(error.error) : KeychainStatus::success();
    const bool locked = secret_collection_get_locked(collection);
    g_object_unref(collection);
    return locked ? KeychainStatus::make(KeychainStatus::Locked) : KeychainStatus::success();
}

KeychainStatus SecretServiceKeychain::list(const QString& description, std::vector<KeychainListedSecret>* secrets)
{
    // Cleared first, so an early return never leaves entries of an earlier call behind.
    secrets->clear();
    ServiceRef service;
    KeychainStatus status = connect(&service);
    if (!status.ok())
        return status;
    Attributes attributes;
    attributes.set("description", description);
    ItemList items;
    status = search(service.service, attributes, &items);
    if (!status.ok())
        return status;
    if (!items.items)
        return KeychainStatus::make(KeychainStatus::ItemNotFound);

    // The service answers in no particular order; the oldest item first keeps the list stable.
    std::vector<SecretItem*> sorted;
    // These pointers are borrowed from the list, which keeps the items alive until the method
    // returns.
    for (GList* node = items.items; node; node = node->next)
        sorted.push_back(SECRET_ITEM(node->data));
    const auto itemID = [](SecretItem* item) {
        // This call returns a table reference that must be released; the text is copied out first.
        // An item without the attribute counts as having an empty ID.
        GHashTable* attributes = secret_item_get_attributes(item);
        const auto* value = static_cast<const char*>(g_hash_table_lookup(attributes, "itemid"));
        QString text = QString::fromUtf8(value ? value : "");
        g_hash_table_unref(attributes);
        return text;
    };
    // Equal creation times are settled by item ID: items b and a created at 100 and c at 50 come
    // out as c, a, b.
    std::stable_sort(sorted.begin(), sorted.end(), [&](SecretItem* a, SecretItem* b) {
        const guint64 createdA = secret_item_get_created(a);
        const guint64 createdB = secret_item_get_created(b);
        return createdA != createdB ? createdA < createdB : itemID(a) < itemID(b);
    });
    for (SecretItem* item : sorted) {
        KeychainListedSecret entry;
        // An unreadable item is still listed, with its own status and an empty secret, so success
        // of the whole call does not mean that each secret was read.
        entry.status = secretOfItem(item, &entry.secret);
        secrets->push_back(std::move(entry));
    }
    return KeychainStatus::success();
}

} // namespace platform
