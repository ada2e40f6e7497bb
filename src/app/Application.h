#pragma once

#include <QString>

class QTextStream;

namespace kest {

class Messenger;
struct DatabaseLocation;

// The program: parses the command line, opens the database, shows the splash and the main
// window, and runs until Exit. Returns the process's exit code.
int runApplication(int argc, char *argv[]);

// Exit code for a database that cannot be opened.
inline constexpr int kExitDatabaseError = 2;

// Opens the database named on the command line, in the settings, or the default file. A
// failure is written to `err` and shown in a message box; the result says whether it opened.
bool openDeskDatabase(const QString &location, Messenger &messenger, QTextStream &err);

} // namespace kest
