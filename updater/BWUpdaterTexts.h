#pragma once
// Every text the updater shows is looked up in the strings table "BWUpdater" (the translation
// context of that name), with the English text as the key.

#include <QtCore/QCoreApplication>

struct BWUpdaterTexts {
    Q_DECLARE_TR_FUNCTIONS(BWUpdater)
};
