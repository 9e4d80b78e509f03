#pragma once
// Replacing an item, with administrator rights when the user's own do not suffice, and releasing
// downloaded items from quarantine. The privileged step runs the fixed helper quorvel-move-helper
// through pkexec with an argument list and an empty environment; no shell is ever involved.

#include "kit/BWError.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>

namespace bw::filemanager {

// The attribute that marks a downloaded item (stored as "user.com.apple.quarantine").
inline const QString kBWQuarantineAttributeName = QStringLiteral("com.apple.quarantine");
// removeXAttr option: act on a link itself, not on what it points to.
inline constexpr int kBWXattrNoFollow = 1;

// How the privileged helper is started: the helper's path and a function that runs a program with
// arguments with administrator rights and answers whether it exited with status 0.
struct PrivilegedLauncher {
    QString helperPath;
    std::function<bool(const QString& program, const QStringList& arguments)> run;

    // quorvel-move-helper beside the program, run through pkexec.
    static PrivilegedLauncher standard();
};

// When the existing destination and its folder are writable: the destination goes to the Trash and
// the source takes its place. Otherwise the privileged replacement. The error of the failing step.
bool movePathWithAuthentication(const QString& source, const QString& destination, BWError* error,
                                const PrivilegedLauncher& launcher = PrivilegedLauncher::standard());
bool movePathWithAuthentication(const QString& source, const QString& destination);

// The privileged replacement: false (and nothing done) unless the source and the destination exist,
// nothing is at the destination's ".old" path and both paths are acceptable; otherwise the helper's
// answer.
bool _movePathWithForcedAuthentication(const QString& source, const QString& destination,
                                       const PrivilegedLauncher& launcher = PrivilegedLauncher::standard());

// Removes the attribute (in the "user." namespace) from the item; 0 on success, -1 on failure.
int removeXAttr(const char* name, const QString& path, int options);
// Removes the quarantine attribute from the item (not following a link) and, for a folder, from
// everything inside it. Failures are not reported.
void releaseItemFromQuarantine(const QString& path);

} // namespace bw::filemanager
