/*
 * Holds what a progress display shows and emits a signal for each value that really changes, then
 * one changed() for the whole call.
 */
#include "sync/QVProgressState.h"

#include "platform/MainThread.h"

#include <algorithm>
#include <cmath>

QVProgressState::QVProgressState(QObject* parent) : QObject(parent) {}

void QVProgressState::showProgress(const QString& message, double progress)
{
    QV_ASSERT_MAIN_THREAD();
    // -1 is indeterminate, while -0.05 is clamped to 0. NaN has to be caught here: it differs from
    // itself, so fractionChanged would be emitted at every call.
    const bool indeterminate = progress < -0.1 || std::isnan(progress);
    const double fraction = indeterminate ? m_fraction : std::clamp(progress, 0.0, 1.0);
    bool any = false;
    if (message != m_text) {
        m_text = message;
        emit textChanged(m_text);
        any = true;
    }
    if (indeterminate != m_indeterminate) {
        m_indeterminate = indeterminate;
        emit indeterminateChanged(m_indeterminate);
        any = true;
    }
    if (fraction != m_fraction) {
        m_fraction = fraction;
        emit fractionChanged(m_fraction);
        any = true;
    }
    // Comes last, so that the text and fraction are already set when the display appears.
    if (!m_visible) {
        m_visible = true;
        emit visibleChanged(true);
        any = true;
    }
    if (any)
        emit changed();
}

void QVProgressState::hideProgress()
{
    QV_ASSERT_MAIN_THREAD();
    // Already hidden and empty: a repeated call emits nothing.
    if (!m_visible && m_text.isEmpty() && m_fraction == 0.0)
        return;
    if (!m_text.isEmpty()) {
        m_text.clear();
        emit textChanged(m_text);
    }
    if (m_fraction != 0.0) {
        m_fraction = 0.0;
        emit fractionChanged(m_fraction);
    }
    if (m_indeterminate) {
        m_indeterminate = false;
        emit indeterminateChanged(false);
    }
    if (m_visible) {
        m_visible = false;
        emit visibleChanged(false);
    }
    emit changed();
}
