/*
 * Keeps a bounded set of timed progress samples and extends their mean rate to the end of the
 * work. The first two kept samples yield no date, as a rate needs two earlier ones.
 */
#include "sync/QVProgressPredictor.h"

QVProgressPredictor::QVProgressPredictor(unsigned bufferedPointInTimeCount, Clock clock)
    : m_bufferedPointInTimeCount(bufferedPointInTimeCount), m_clock(std::move(clock))
{
}

std::optional<store::Timestamp> QVProgressPredictor::predictEndDateWithNewProgress(double progress)
{
    const store::Timestamp now = m_clock ? m_clock() : store::Timestamp::now();
    if (m_lastRecordedTime && now.microseconds - m_lastRecordedTime->microseconds < kMinimumSampleInterval)
        return m_lastPrediction;

    std::optional<store::Timestamp> prediction;
    if (m_progressForTime.size() >= 2) {
        double sum = 0;
        int count = 0;
        for (const auto& [time, value] : m_progressForTime) {
            const double seconds = double(now.microseconds - time) / 1e6;
            if (seconds <= 0)
                continue;
            // Samples of 0.2 from 10 s ago and 0.3 from 5 s ago, with 0.4 now, both give 0.02 per
            // second; the remaining 0.6 then takes 30 s.
            sum += (progress - value) / seconds;
            ++count;
        }
        const double rate = count > 0 ? sum / count : 0.0;
        // Less than the whole download in 1,000 hours: no estimate, and the sample is not kept.
        if (!(rate >= 1.0 / 3'600'000.0))
            return std::nullopt;
        prediction = store::Timestamp{now.microseconds + qint64((1.0 - progress) / rate * 1e6)};
    }
    m_progressForTime[now.microseconds] = progress;
    // The map is ordered by time, so begin() is the oldest sample.
    while (m_progressForTime.size() > m_bufferedPointInTimeCount)
        m_progressForTime.erase(m_progressForTime.begin());
    m_lastRecordedTime = now;
    m_lastPrediction = prediction;
    return prediction;
}
