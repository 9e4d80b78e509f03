#pragma once
// The crash-report set-up at launch: the client's options come from the endpoint configuration's
// crash-report address and two user defaults.

#include <QtCore/QString>

inline const QString kQVCrashReportEnableAppHangTrackingKey = QStringLiteral("crashReportEnableAppHangTracking");
inline const QString kQVCrashReportEnableNetworkBreadcrumbsKey = QStringLiteral("crashReportEnableNetworkBreadcrumbs");

struct QVCrashReportOptions {
    QString dsn; // the crash-report service; empty: reporting stays off
    QString environment = QStringLiteral("production");
    bool enableAppHangTracking = false;
    double appHangTimeoutInterval = 0.0; // seconds, 4.0 when hang tracking is on
    bool enableNetworkBreadcrumbs = false;
    bool enableCaptureFailedRequests = false;
    bool enableAutoBreadcrumbTracking = false;
    bool enableStoreTracing = false;
    bool enableSwizzling = false;
    bool enableTracing = false; // no trace sampler and no sample rate
};

class QVPreferencesManager;

class QVCrashReportManager {
public:
    static QVCrashReportOptions crashReportOptions(QVPreferencesManager& preferences);
    // Starts the crash-report client with the options. No client is built into this platform, so
    // it logs that crash reports stay off; nothing leaves the machine.
    static QVCrashReportOptions configureCrashReporting();
};
