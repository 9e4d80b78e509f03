#pragma once
// Records the messages of broken preconditions for the life of the object instead of aborting, and
// puts the previous assertion handler back afterwards.

#include "platform/Assert.h"

#include <QtCore/QStringList>

namespace testsupport {

class RecordedAssertions {
public:
    RecordedAssertions()
    {
        m_previous = platform::setAssertionHandler(
            [this](const platform::AssertionFailure& failure) { messages.append(failure.message); });
    }
    ~RecordedAssertions() { platform::setAssertionHandler(m_previous); }
    RecordedAssertions(const RecordedAssertions&) = delete;
    RecordedAssertions& operator=(const RecordedAssertions&) = delete;

    QStringList messages;

private:
    platform::AssertionHandler m_previous;
};

} // namespace testsupport
