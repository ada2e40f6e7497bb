/*
 * Each event sets its own flag and then checks both, so the order does not matter; once m_finished
 * is set, repeated calls change nothing.
 */
#include "app/SplashGate.h"

namespace kest {

void SplashGate::timeUp()
{
    m_timeUp = true;
    finishIfBoth();
}

void SplashGate::ready()
{
    m_ready = true;
    finishIfBoth();
}

void SplashGate::finishIfBoth()
{
    if (m_finished || !m_timeUp || !m_ready)
        return;
    m_finished = true;
    Q_EMIT finished();
}

} // namespace kest
