#pragma once

#include "desk/Session.h"

#include <QSqlDatabase>

namespace kest {

class Clock;
class Messenger;
class Settings;
class PanelHost;

// What every panel works with: the one connection, the clock, the message boxes, the settings,
// who is logged in, and the host that shows one panel at a time.
struct DeskContext
{
    QSqlDatabase db;
    Clock &clock;
    Messenger &messenger;
    Settings &settings;
    Session session;
    PanelHost *host = nullptr;
};

} // namespace kest
