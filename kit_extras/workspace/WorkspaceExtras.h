#pragma once
// Workspace helpers: the running processes and the icons of installed applications. An
// application is known by its desktop entry (XDG applications folders): its identifier is the entry's
// file name without ".desktop" ("org.example.App"), its name that file name or the entry's Name.

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QVariantMap>
#include <QtGui/QIcon>

namespace bw::workspace {

// One dictionary per process, in the kernel's order (by process id): "name" = its command name,
// "id" = its process id as decimal text. Empty when the process table cannot be read.
QList<QVariantMap> launchedBSDProcessInformations();
// The same, read from a /proc-like folder (for tests).
QList<QVariantMap> launchedBSDProcessInformations(const QString& procFolder);

// The path of the desktop entry with that identifier; empty when there is none or the identifier
// could name a path (it holds "/" or starts with ".").
QString desktopEntryPathForIdentifier(const QString& identifier);
// The desktop entry of the application with that name (file name or Name); empty when none.
QString fullPathForApplication(const QString& name);
// The icon an entry names ("Icon": an absolute file or a theme icon name); null when none.
QIcon iconForDesktopEntry(const QString& path);

// The application's icon; the desktop's generic application icon when no application has that
// identifier.
QIcon iconForAppWithBundleIdentifier(const QString& identifier);

} // namespace bw::workspace
