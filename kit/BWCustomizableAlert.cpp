/*
 * Builds alert requests, runs them through the current platform::AlertRunner and turns the chosen
 * button into a modal response. The panel functions funnel into one builder, which may refuse a
 * request, and then usually into runModal. The suppressible variant runs the alert itself because
 * it also needs the state of the checkbox, which it keeps in the standard user defaults. Those
 * entries share a key prefix, and that prefix is how reenableAllSuppressedAlerts finds them again.
 */
#include "kit/BWCustomizableAlert.h"

#include "platform/Assert.h"
#include "platform/UserDefaults.h"

namespace {

// Part of the stored keys: after a change here, choices saved under the old prefix are neither
// honoured nor removed.
const QString kSuppressionPrefix = QStringLiteral("BWCustomizableAlertPreferencesKey-");

// Only null titles are dropped; an empty but non-null title still becomes a button. Dropping one
// shifts those after it: with "OK", null and "Cancel" the list has two entries, and Cancel answers
// 1001 rather than 1002.
QStringList presentTitles(const QString& defaultButton, const QString& alternateButton, const QString& otherButton)
{
    QStringList titles;
    for (const QString* title : {&defaultButton, &alternateButton, &otherButton}) {
        if (!title->isNull())
            titles.append(*title);
    }
    return titles;
}

} // namespace

// For "Quit" this gives "BWCustomizableAlertPreferencesKey-Quit". An empty key gives a null
// string, as the bare prefix would be shared by every caller without a key.
QString BWCustomizableAlertPreferencesKeyForKey(const QString& key)
{
    if (!QV_PARAMETER_ASSERT(key.length() > 0))
        return QString();
    return kSuppressionPrefix + key;
}

std::optional<BWAlert> BWCustomizableAlert::alertWithMessageText(const QString& messageText, const QString& defaultButton,
                                                                 const QString& alternateButton, const QString& otherButton,
                                                                 const QString& informativeText, BWAlertStyle alertStyle,
                                                                 QWidget* accessoryView,
                                                                 const QString& suppressionButtonPreferencesKey,
                                                                 const QString& helpAnchor)
{
    return alertWithMessageText(messageText, presentTitles(defaultButton, alternateButton, otherButton), informativeText,
                                alertStyle, accessoryView, suppressionButtonPreferencesKey, helpAnchor);
}

std::optional<BWAlert> BWCustomizableAlert::alertWithMessageText(const QString& messageText, const QStringList& buttonTitles,
                                                                 const QString& informativeText, BWAlertStyle alertStyle,
                                                                 QWidget* accessoryView,
                                                                 const QString& suppressionButtonPreferencesKey,
                                                                 const QString& helpAnchor)
{
    // An accessory view and a suppression checkbox exclude each other; asking for both gives no
    // alert.
    if (!QV_ASSERT(!(accessoryView && suppressionButtonPreferencesKey.length() > 0)))
        return std::nullopt;
    BWAlert alert;
    // A null message becomes an empty, non-null string, while the informative text is passed on as
    // it is.
    alert.messageText = messageText.isNull() ? QStringLiteral("") : messageText;
    alert.informativeText = informativeText;
    alert.style = alertStyle;
    alert.buttonTitles = buttonTitles;
    alert.accessoryView = accessoryView;
    // Only the wish for a checkbox goes into the request, not the key. Whoever runs the alert must
    // store the answer itself.
    alert.showsSuppressionButton = suppressionButtonPreferencesKey.length() > 0;
    if (helpAnchor.length() > 0)
        alert.helpAnchor = helpAnchor;
    return alert;
}

// The button index counts from 0 in the order of the titles, so index 2 answers 1002. The checkbox
// state in the response is dropped here, so an alert built with a suppression key and run this way
// does not remember the user's choice.
long BWCustomizableAlert::runModal(const BWAlert& alert)
{
    const platform::AlertResponse response = platform::AlertRunner::current().run(alert);
    return kBWAlertFirstButtonReturn + response.buttonIndex;
}

long BWCustomizableAlert::runWarningAlertPanelWithMessageText(const QString& messageText, const QString& defaultButton,
                                                              const QString& alternateButton, const QString& otherButton,
                                                              const QString& informativeText, QWidget* accessoryView)
{
    return runAlertPanelWithMessageText(messageText, defaultButton, alternateButton, otherButton, informativeText,
                                        BWAlertStyle::Warning, accessoryView);
}

long BWCustomizableAlert::runAlertPanelWithMessageText(const QString& messageText, const QString& defaultButton,
                                                       const QString& alternateButton, const QString& otherButton,
                                                       const QString& informativeText, BWAlertStyle alertStyle,
                                                       QWidget* accessoryView, const QString& helpAnchor)
{
    // The null suppression key means no checkbox, which is what allows an accessory view here.
    const auto alert = alertWithMessageText(messageText, defaultButton, alternateButton, otherButton, informativeText,
                                            alertStyle, accessoryView, QString(), helpAnchor);
    return alert ? runModal(*alert) : kBWAlertNotShown;
}

long BWCustomizableAlert::runAlertPanelWithMessageText(const QString& messageText, const QString& defaultButton,
                                                       const QString& alternateButton, const QString& otherButton,
                                                       const QString& informativeText, BWAlertStyle alertStyle,
                                                       QWidget* accessoryView)
{
    return runAlertPanelWithMessageText(messageText, defaultButton, alternateButton, otherButton, informativeText,
                                        alertStyle, accessoryView, QString());
}

// The titles are used exactly as listed: unlike the three-title variants, this one does not drop
// null entries.
long BWCustomizableAlert::runAlertPanelWithMessageText(const QString& messageText, const QStringList& buttonTitles,
                                                       const QString& informativeText, BWAlertStyle alertStyle,
                                                       QWidget* accessoryView)
{
    const auto alert = alertWithMessageText(messageText, buttonTitles, informativeText, alertStyle, accessoryView,
                                            QString(), QString());
    return alert ? runModal(*alert) : kBWAlertNotShown;
}

// Looks up the stored choice first and builds the alert only if there is none. wasSuppressed may
// be null; it is set to true or false when a button response is returned, and left alone when the
// answer is kBWAlertNotShown.
long BWCustomizableAlert::runAlertPanelWithMessageText(const QString& messageText, const QString& defaultButton,
                                                       const QString& alternateButton, const QString& otherButton,
                                                       const QString& informativeText,
                                                       const QString& suppressionButtonPreferencesKey, bool* wasSuppressed)
{
    if (!QV_ASSERT(suppressionButtonPreferencesKey.length() > 0))
        return kBWAlertNotShown;
    // The prefixed key is for the defaults only; the builder below gets the caller's key, which it
    // merely tests for being non-empty.
    const QString key = BWCustomizableAlertPreferencesKeyForKey(suppressionButtonPreferencesKey);
    platform::UserDefaults& defaults = platform::UserDefaults::standardUserDefaults();
    if (defaults.boolForKey(key)) {
        if (wasSuppressed)
            *wasSuppressed = true;
        // A suppressed alert answers as if the first button was pressed, whichever button the user
        // chose when ticking the box. The first title should therefore be the action that may go
        // ahead without asking.
        return kBWAlertFirstButtonReturn;
    }
    const auto alert = alertWithMessageText(messageText, defaultButton, alternateButton, otherButton, informativeText,
                                            BWAlertStyle::Warning, nullptr, suppressionButtonPreferencesKey, QString());
    if (!alert)
        return kBWAlertNotShown;
    const platform::AlertResponse response = platform::AlertRunner::current().run(*alert);
    // The choice is saved whichever button closed the alert. An unticked box writes nothing.
    if (response.suppressionChecked)
        defaults.setBool(key, true);
    if (wasSuppressed)
        *wasSuppressed = false;
    return kBWAlertFirstButtonReturn + response.buttonIndex;
}

// Removes the stored choices of all suppressible alerts, recognised by prefix alone, so any other
// setting whose key starts with it would go too.
void BWCustomizableAlert::reenableAllSuppressedAlerts()
{
    platform::UserDefaults& defaults = platform::UserDefaults::standardUserDefaults();
    // The list of keys is a separate copy, so removing entries inside the loop does not disturb
    // the iteration.
    const QStringList keys = defaults.dictionaryRepresentation().keys();
    for (const QString& key : keys) {
        if (key.startsWith(kSuppressionPrefix))
            defaults.removeObjectForKey(key);
    }
}

long BWRunAlertPanelWithStyleAndAccessoryView(const QString& title, const QString& messageFormat,
                                              const QString& defaultButton, const QString& alternateButton,
                                              const QString& otherButton, BWAlertStyle style, QWidget* accessoryView,
                                              const QVariantList& arguments)
{
    // An empty format skips the formatting, so any arguments are ignored and the informative text
    // is null.
    const QString message = messageFormat.isEmpty() ? QString() : bw::stringWithFormat(messageFormat, arguments);
    return BWCustomizableAlert::runAlertPanelWithMessageText(title, defaultButton, alternateButton, otherButton, message,
                                                             style, accessoryView);
}
