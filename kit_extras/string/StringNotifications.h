#pragma once
// Observing the notification a text names, with a function, on the default notification centre.
// The function runs where the centre delivers (the main thread, where every post happens).

#include "platform/NotificationCenter.h"

#include <QtCore/QString>

namespace bw::string {

// Registers for notifications of that name from that sender (any sender when null). The caller keeps
// the token and hands it to NotificationCenter::removeObserver to stop observing.
platform::NotificationCenter::Token observeObject(const QString& name, const void* sender,
                                                  platform::NotificationCenter::Handler block);
platform::NotificationCenter::Token observeUsingBlock(const QString& name,
                                                      platform::NotificationCenter::Handler block);

} // namespace bw::string
