#pragma once

#include <QObject>

namespace kest {

// The splash closes on the later of two events: its minimum time has run out, and the main
// window has reported ready. finished() is emitted exactly once.
class SplashGate : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    void timeUp();
    void ready();

    bool isTimeUp() const { return m_timeUp; }
    bool isReady() const { return m_ready; }
    bool isFinished() const { return m_finished; }

Q_SIGNALS:
    void finished();

private:
    void finishIfBoth();

    bool m_timeUp = false;
    bool m_ready = false;
    bool m_finished = false;
};

} // namespace kest
