#pragma once
// Client of the updater's separate service, for a sandboxed build that cannot copy, move, unpack or
// relaunch by itself. Each request opens a local socket to the service, sends one JSON line, waits
// for one JSON line back and closes. This program always runs unsandboxed, so it never reaches the
// service at run time; the client exists so that the sandboxed paths are built.
//
// Requests ({"operation": ...} plus):        answers:
//   copyPathWithAuthentication   source, destination  {"success": bool, "error": {domain, code, description}}
//   movePathWithAuthentication   source, destination  the same
//   releaseItemAtPathFromQuarantine  path               {}
//   launchTaskWithLaunchPath     launchPath, arguments, waitUntilExit   {"status": int}
//   waitForApplicationWithProcessIDToQuit  processID, path, temporaryFolder   {}

#include "kit/BWError.h"

#include <QtCore/QJsonObject>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

inline constexpr const char* kBWUpdaterSandboxServiceName = "com.brasswick.bwupdater-sandbox-service";

class BWUpdaterXPCService {
public:
    enum OperationType : long { Copy = 0, Move = 1 };

    // $XDG_RUNTIME_DIR/<service name>, unless set (tests).
    static QString socketPath();
    static void setSocketPathForTests(const QString& path);
    // Longest wait for an answer; below 0 waits without limit.
    static void setReplyTimeoutMs(int milliseconds);

    static bool copyOrMovePathWithAuthentication(const QString& source, const QString& destination, long operationType,
                                                 std::optional<BWError>* error);
    static bool copyPathWithAuthentication(const QString& source, const QString& destination,
                                           std::optional<BWError>* error);
    static bool movePathWithAuthentication(const QString& source, const QString& destination,
                                           std::optional<BWError>* error);
    static bool launchTaskWithLaunchPath(const QString& launchPath, const QStringList& arguments);
    static int terminationStatusOfTaskWithLaunchPath(const QString& launchPath, const QStringList& arguments);
    static void waitForApplicationWithProcessIDToQuit(qint32 processID, const QString& path,
                                                      const QString& temporaryFolder);
    static void releaseItemAtPathFromQuarantine(const QString& path);
    // Shows the error to the user on the main thread, without waiting.
    static void proxyErrorHandler(const BWError& error);

    // One round trip; nothing with the connection error when the service could not be reached.
    static std::optional<QJsonObject> sendRequest(const QJsonObject& request, BWError* connectionError);
};
