#pragma once
// Collects the warnings logged (such as the store's programming errors) for the life of the object,
// and puts the previous message handler back afterwards.

#include <QtCore/QStringList>
#include <QtCore/QtGlobal>

namespace testsupport {

class RecordedWarnings {
public:
    RecordedWarnings()
    {
        s_messages.clear();
        m_previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
            if (type == QtWarningMsg)
                s_messages.append(message);
        });
    }
    ~RecordedWarnings() { qInstallMessageHandler(m_previous); }
    RecordedWarnings(const RecordedWarnings&) = delete;
    RecordedWarnings& operator=(const RecordedWarnings&) = delete;
    const QStringList& messages() const { return s_messages; }

private:
    static inline QStringList s_messages;
    QtMessageHandler m_previous = nullptr;
};

} // namespace testsupport
