#pragma once
// Cloud key-value storage. Linux has no such store: the check always finds the cloud unavailable
// and posts nothing, so callers keep working with local data.

#include <QtCore/QString>

// Object: the manager; posted when a cloud container became available (never on Linux).
inline const QString kBWiCloudManagerDidReceiveUbiquityURL = QStringLiteral("BWiCloudManagerDidReceiveUbiquityURL");

class BWiCloudManager {
public:
    explicit BWiCloudManager(QString containerIdentifier = {}) : m_containerIdentifier(std::move(containerIdentifier)) {}

    void checkForiCloudAvailability();

    bool iCloudAvaible() const { return m_iCloudAvaible; }
    void setICloudAvaible(bool available) { m_iCloudAvaible = available; }
    // Kept for the caller; not used by the class.
    QString containerIdentifier() const { return m_containerIdentifier; }
    void setContainerIdentifier(const QString& identifier) { m_containerIdentifier = identifier; }

private:
    bool m_iCloudAvaible = false;
    QString m_containerIdentifier;
};
