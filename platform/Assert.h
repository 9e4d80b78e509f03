#pragma once
// The assertion handler: broken internal preconditions report the source file name (without
// extension) and the line. Active in release builds. Tests install a recording handler.

#include <QtCore/QString>

#include <functional>

namespace platform {

struct AssertionFailure {
    QString file; // source file name without folder and extension, e.g. "QVKeychainAccess"
    int line = 0;
    QString condition;
    QString message; // e.g. "Invalid parameter not satisfying: key.length > 0"
};

using AssertionHandler = std::function<void(const AssertionFailure&)>;

// The default handler logs and aborts. Returns the previous handler.
AssertionHandler setAssertionHandler(AssertionHandler handler);
void handleAssertionFailure(const char* file, int line, const char* condition, const QString& message);
QString sourceFileBaseName(const char* file);

} // namespace platform

// When the condition fails the handler runs and the expression evaluates false, so the caller can
// return: `if (!QV_ASSERT(x)) return;`.
#define QV_ASSERT(cond)                                                                              \
    ((cond) ? true                                                                                   \
            : (::platform::handleAssertionFailure(__FILE__, __LINE__, #cond, QString()), false))
// As QV_ASSERT, with a message for the handler (e.g. "couldn't find defaults.plist").
#define QV_ASSERT_MSG(cond, message)                                                                 \
    ((cond) ? true : (::platform::handleAssertionFailure(__FILE__, __LINE__, #cond, (message)), false))
#define QV_PARAMETER_ASSERT(cond)                                                                    \
    ((cond) ? true                                                                                   \
            : (::platform::handleAssertionFailure(                                                   \
                   __FILE__, __LINE__, #cond,                                                        \
                   QStringLiteral("Invalid parameter not satisfying: %1").arg(QLatin1String(#cond))), \
               false))
