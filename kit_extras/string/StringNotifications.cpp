/*
 * Registers handlers with the default notification centre and returns its token to the caller;
 * observeUsingBlock goes through observeObject with a null sender, and both move the handler
 * along.
 */
#include "kit_extras/string/StringNotifications.h"

namespace bw::string {

platform::NotificationCenter::Token observeObject(const QString& name, const void* sender,
                                                  platform::NotificationCenter::Handler block)
{
    return platform::NotificationCenter::defaultCenter().addObserver(name, sender, std::move(block));
}

platform::NotificationCenter::Token observeUsingBlock(const QString& name, platform::NotificationCenter::Handler block)
{
    return observeObject(name, nullptr, std::move(block));
}

} // namespace bw::string
