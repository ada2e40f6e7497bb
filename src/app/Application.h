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
// Exit code for a command line that asks for something this program does not do.
inline constexpr int kExitUsage = 64;

// `kest --backup FILE`: copies the desk database into FILE, reports on the terminal and
// returns 0 when done, kExitDatabaseError when it failed, kExitUsage for a PostgreSQL database
// (its server's own tools back it up).
int runBackup(const QString &location, const QString &file);

// `kest --import-mdb FILE [--merge]`: imports the old desk's Jet database into the desk
// database, prints the summary on standard output (a refusal or failure on standard error) and
// returns 0 when done, 1 when refused or nothing was imported, kExitDatabaseError for a file that
// cannot be read or a database error.
int runImport(const QString &location, const QString &file, bool merge);

// Opens the database named on the command line, in the settings, or the default file. A
// failure is written to `err` and shown in a message box; the result says whether it opened.
bool openDeskDatabase(const QString &location, Messenger &messenger, QTextStream &err);

} // namespace kest
