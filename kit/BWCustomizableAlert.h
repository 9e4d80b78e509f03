/*
 * Declares the alert builder, the functions that show an alert and wait for its answer, and short
 * templates for the common styles. The templates pack their trailing arguments into a list and
 * pass it to BWRunAlertPanelWithStyleAndAccessoryView, which formats the message and calls
 * BWCustomizableAlert. That class builds a request and gives it to the alert runner. Callers
 * compare the returned number with the constants below.
 */
#pragma once
// The standard modal alert of the program, run through platform::AlertRunner.
//
// Results are modal responses: 1000 for the first button given, 1001 for the second, 1002 for the
// third. Absent button titles (a null QString) are skipped, so only the titles given count.
// An alert that cannot be built because a precondition is broken answers kBWAlertNotShown.

#include "kit/BWStringFormat.h"
#include "platform/AlertRunner.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

// A forward declaration is enough, since the view is only passed on as a pointer.
class QWidget;

using BWAlertStyle = platform::AlertStyle;
using BWAlert = platform::AlertRequest;

// The base of the responses: the code adds the zero-based button index to it, so a list with a
// fourth title can answer 1003.
inline constexpr long kBWAlertFirstButtonReturn = 1000;
inline constexpr long kBWAlertSecondButtonReturn = 1001;
inline constexpr long kBWAlertThirdButtonReturn = 1002;
// Lies outside the button range, so it cannot be mistaken for a pressed button as long as the
// index is not negative. Code that treats every answer other than the first button as a refusal
// handles it as one.
inline constexpr long kBWAlertNotShown = 0;

// Holds no state; all functions are static, and the only thing that lasts between calls is the
// suppression setting in the user defaults. The panel overloads differ in their argument types:
// after five strings, a style selects the plain alert and a further string the suppressible one.
class BWCustomizableAlert {
public:
    // Turns up to three titles into a list, leaving out null ones, and continues in the overload
    // below.
    static std::optional<BWAlert> alertWithMessageText(const QString& messageText, const QString& defaultButton,
                                                       const QString& alternateButton, const QString& otherButton,
                                                       const QString& informativeText, BWAlertStyle alertStyle,
                                                       QWidget* accessoryView, const QString& suppressionButtonPreferencesKey,
                                                       const QString& helpAnchor);
    // Only builds the request and shows nothing. Gives no value when an accessory view and a
    // non-empty suppression key are both passed, so check the result before handing it to
    // runModal.
    static std::optional<BWAlert> alertWithMessageText(const QString& messageText, const QStringList& buttonTitles,
                                                       const QString& informativeText, BWAlertStyle alertStyle,
                                                       QWidget* accessoryView, const QString& suppressionButtonPreferencesKey,
                                                       const QString& helpAnchor);

    // The plain alert with the style fixed to warning and no help anchor.
    static long runWarningAlertPanelWithMessageText(const QString& messageText, const QString& defaultButton,
                                                    const QString& alternateButton, const QString& otherButton,
                                                    const QString& informativeText, QWidget* accessoryView);
    // An empty help anchor leaves the request's own default in place.
    static long runAlertPanelWithMessageText(const QString& messageText, const QString& defaultButton,
                                             const QString& alternateButton, const QString& otherButton,
                                             const QString& informativeText, BWAlertStyle alertStyle,
                                             QWidget* accessoryView, const QString& helpAnchor);
    static long runAlertPanelWithMessageText(const QString& messageText, const QString& defaultButton,
                                             const QString& alternateButton, const QString& otherButton,
                                             const QString& informativeText, BWAlertStyle alertStyle,
                                             QWidget* accessoryView);
    // For a number of buttons other than one to three; the position in the list decides the
    // response, so the second title answers 1001.
    static long runAlertPanelWithMessageText(const QString& messageText, const QStringList& buttonTitles,
                                             const QString& informativeText, BWAlertStyle alertStyle,
                                             QWidget* accessoryView);
    // Suppressible: answers 1000 without showing anything once the user asked not to see it again.
    static long runAlertPanelWithMessageText(const QString& messageText, const QString& defaultButton,
                                             const QString& alternateButton, const QString& otherButton,
                                             const QString& informativeText, const QString& suppressionButtonPreferencesKey,
                                             bool* wasSuppressed);

    // Affects every suppressible alert at once; there is no variant for a single key.
    static void reenableAllSuppressedAlerts();

    // Shows a built alert; its modal response.
    static long runModal(const BWAlert& alert);
};

// The defaults key under which the choice for an alert is stored. The key passed in must not be
// empty, otherwise the result is a null string.
QString BWCustomizableAlertPreferencesKeyForKey(const QString& key);

// The common target of the templates below, kept out of them so that the formatting and the call
// are compiled once. The title becomes the main message text and the formatted message the
// informative text.
long BWRunAlertPanelWithStyleAndAccessoryView(const QString& title, const QString& messageFormat,
                                              const QString& defaultButton, const QString& alternateButton,
                                              const QString& otherButton, BWAlertStyle style, QWidget* accessoryView,
                                              const QVariantList& arguments);

// The three alerts the program shows: warning, informational and critical style. The message format
// is filled with the arguments that follow (see BWStringFormat.h); an empty format shows no message.
template <class... Args>
long BWRunAlertPanel(const QString& title, const QString& messageFormat, const QString& defaultButton,
                     const QString& alternateButton, const QString& otherButton, const Args&... args)
{
    // The braces evaluate the pack from left to right, so the list keeps the order of the
    // arguments; without any it is empty.
    return BWRunAlertPanelWithStyleAndAccessoryView(title, messageFormat, defaultButton, alternateButton, otherButton,
                                                    BWAlertStyle::Warning, nullptr,
                                                    QVariantList{bw::formatArgument(args)...});
}

// Differs from BWRunAlertPanel only in the style; the buttons and responses work the same way.
template <class... Args>
long BWRunInformationalAlertPanel(const QString& title, const QString& messageFormat, const QString& defaultButton,
                                  const QString& alternateButton, const QString& otherButton, const Args&... args)
{
    return BWRunAlertPanelWithStyleAndAccessoryView(title, messageFormat, defaultButton, alternateButton, otherButton,
                                                    BWAlertStyle::Informational, nullptr,
                                                    QVariantList{bw::formatArgument(args)...});
}

// As above with the critical style. The style changes neither the order of the buttons nor the
// numbers they answer.
template <class... Args>
long BWRunCriticalAlertPanel(const QString& title, const QString& messageFormat, const QString& defaultButton,
                             const QString& alternateButton, const QString& otherButton, const Args&... args)
{
    return BWRunAlertPanelWithStyleAndAccessoryView(title, messageFormat, defaultButton, alternateButton, otherButton,
                                                    BWAlertStyle::Critical, nullptr,
                                                    QVariantList{bw::formatArgument(args)...});
}
