#pragma once
// Estimates when the detail phase of a download ends from the progress values seen over time: the
// mean rate over the last samples, recomputed at most every 2 seconds.

#include "store/persistence/Value.h"

#include <functional>
#include <map>
#include <optional>

class QVProgressPredictor {
public:
    using Clock = std::function<store::Timestamp()>;

    explicit QVProgressPredictor(unsigned bufferedPointInTimeCount, Clock clock = {});

    // The predicted end for progress p (0 to 1) now; none while too few samples exist or when the
    // download would take more than 1,000 hours.
    std::optional<store::Timestamp> predictEndDateWithNewProgress(double progress);

    // Sample time (microseconds) -> progress, oldest first.
    const std::map<qint64, double>& progressForTime() const { return m_progressForTime; }
    std::optional<store::Timestamp> lastRecordedTime() const { return m_lastRecordedTime; }
    std::optional<store::Timestamp> lastPrediction() const { return m_lastPrediction; }
    unsigned bufferedPointInTimeCount() const { return m_bufferedPointInTimeCount; }

    static constexpr qint64 kMinimumSampleInterval = 2'000'000; // 2 s

private:
    std::map<qint64, double> m_progressForTime;
    std::optional<store::Timestamp> m_lastRecordedTime;
    std::optional<store::Timestamp> m_lastPrediction;
    unsigned m_bufferedPointInTimeCount;
    Clock m_clock;
};
