/*
 * Trims the clock's current time to whole seconds, dropping milliseconds.
 */
#include "desk/Clock.h"

namespace kest {

QTime Clock::time() const
{
    const QTime t = now().time();
    return QTime(t.hour(), t.minute(), t.second());
}

} // namespace kest
