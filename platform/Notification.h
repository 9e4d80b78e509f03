#pragma once
// A notification: a name, the object that posted it and a user-info dictionary.

#include <QtCore/QString>
#include <QtCore/QVariant>
#include <QtCore/QVariantMap>

#include <memory>

namespace platform {

struct Notification {
    QString name;
    // The poster, shared so that a delayed delivery never sees a dangling object.
    std::shared_ptr<void> object;
    // Values are plain QVariants; shared objects travel as QVariant::fromValue(std::shared_ptr<T>).
    QVariantMap userInfo;

    template <class T> std::shared_ptr<T> objectAs() const { return std::static_pointer_cast<T>(object); }
};

} // namespace platform
