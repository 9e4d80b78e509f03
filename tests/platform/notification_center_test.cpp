/*
 * Registers handlers with a notification center, posts to it and compares what the handlers
 * recorded. The handlers append to strings or counters captured by reference, and the checks read
 * these straight after post() returns, so delivery has to happen inside the call. An Observation
 * handle keeps its registration until it is reset, overwritten or destroyed. The later cases
 * change registrations from inside a running handler.
 */
#include "platform/NotificationCenter.h"

#include <gtest/gtest.h>

#include <QtCore/QStringList>

using platform::Notification;
using platform::NotificationCenter;

namespace {

struct Sender {
    int id = 0;
};

} // namespace

TEST(NotificationCenter, DeliversByNameAndSenderInRegistrationOrder)
{
    NotificationCenter center;
    auto first = std::make_shared<Sender>();
    auto second = std::make_shared<Sender>();
    QStringList calls;
    // An empty name and a null sender filter nothing out, so this observer sees the four posts
    // below, "any:C" among them.
    auto any = center.observe({}, nullptr, [&](const Notification& n) { calls << "any:" + n.name; });
    auto named = center.observe("A", nullptr, [&](const Notification& n) { calls << "A:" + n.name; });
    auto fromFirst = center.observe("A", first.get(), [&](const Notification&) { calls << "A/first"; });
    // Name and sender must both match: first does post, but never under "B", so "B/first" must not
    // appear.
    auto otherName = center.observe("B", first.get(), [&](const Notification&) { calls << "B/first"; });

    center.post("A", first, {{"k", 7}});
    center.post("A", second);
    // Without a sender the post still reaches observers that gave none, but not the one bound to
    // first.
    center.post("A");
    center.post("C", first);

    EXPECT_EQ(calls, QStringList({"any:A", "A:A", "A/first", //
                                  "any:A", "A:A",             //
                                  "any:A", "A:A",             //
                                  "any:C"}));
}

TEST(NotificationCenter, PassesObjectAndUserInfo)
{
    NotificationCenter center;
    auto sender = std::make_shared<Sender>(Sender{42});
    Notification received;
    // The handler copies the notification, so its object and user info can be examined after the
    // post has ended.
    auto observation = center.observe("N", nullptr, [&](const Notification& n) { received = n; });
    center.post("N", sender, {{"count", 3}, {"text", "x"}});
    ASSERT_EQ(received.objectAs<Sender>(), sender);
    EXPECT_EQ(received.objectAs<Sender>()->id, 42);
    EXPECT_EQ(received.userInfo.value("count").toInt(), 3);
    EXPECT_EQ(received.userInfo.value("text").toString(), "x");
}

TEST(NotificationCenter, RemovedObserversAreNotCalled)
{
    NotificationCenter center;
    int calls = 0;
    auto token = center.addObserver("N", nullptr, [&](const Notification&) { ++calls; });
    {
        // This handle ends its registration at the closing brace, while the token above needs
        // removeObserver(). The first post adds 1 + 10 = 11 and the second must add nothing.
        auto scoped = center.observe("N", nullptr, [&](const Notification&) { calls += 10; });
        center.post("N");
    }
    center.removeObserver(token);
    center.removeObserver(token); // twice is harmless
    center.post("N");
    EXPECT_EQ(calls, 11);
}

TEST(NotificationCenter, RemovalDuringDeliveryStopsLaterObserversButNotTheRunningPost)
{
    NotificationCenter center;
    QStringList calls;
    // Declared ahead of the handlers, which capture them by reference, and filled in before the
    // first post.
    NotificationCenter::Observation second;
    NotificationCenter::Observation third;
    auto first = center.observe("N", nullptr, [&](const Notification&) {
        calls << "first";
        third.reset(); // an observer that goes away while the post runs
    });
    second = center.observe("N", nullptr, [&](const Notification&) {
        calls << "second";
        second.reset(); // removing itself from inside its own handler
    });
    third = center.observe("N", nullptr, [&](const Notification&) { calls << "third"; });
    center.post("N");
    center.post("N");
    // In the first post "first" drops third before its turn and "second" drops itself, so the
    // second post finds "first" alone.
    EXPECT_EQ(calls, QStringList({"first", "second", "first"}));
}

TEST(NotificationCenter, ObserversAddedDuringDeliveryWaitForTheNextPost)
{
    NotificationCenter center;
    int late = 0;
    bool addedOne = false;
    NotificationCenter::Observation added;
    auto adder = center.observe("N", nullptr, [&](const Notification&) {
        // std::exchange returns false just once, so the second post counts the late observer
        // instead of registering another over it.
        if (!std::exchange(addedOne, true))
            added = center.observe("N", nullptr, [&](const Notification&) { ++late; });
    });
    center.post("N");
    EXPECT_EQ(late, 0);
    center.post("N");
    EXPECT_EQ(late, 1);
}

TEST(NotificationCenter, MovedObservationKeepsOneRegistration)
{
    NotificationCenter center;
    int calls = 0;
    NotificationCenter::Observation target;
    {
        auto source = center.observe("N", nullptr, [&](const Notification&) { ++calls; });
        target = std::move(source);
    } // the moved-from observation removes nothing
    center.post("N");
    // Assigning an empty handle ends the registration that target had taken over, so the second
    // post leaves calls at 1.
    target = NotificationCenter::Observation();
    center.post("N");
    EXPECT_EQ(calls, 1);
}
