#pragma once
// The strings tables: Qt's own and ours (resources/translations/quorvel_<language>.qm) for the
// user's language. English is the source language and needs none.

class QCoreApplication;

namespace app {

// Loads the tables for QLocale() and installs them; returns how many were installed.
int installTranslations(QCoreApplication& application);

} // namespace app
