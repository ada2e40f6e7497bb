#pragma once

#include <QString>

namespace kest {

// Starts an outside program (the camera's, the card scanner's) by its path, detached: the desk
// goes on at once and the program outlives it. The path is the program itself, never a command
// line: no shell reads it, so blanks, quotes or ';' in it only ever name a file.
class ProgramLauncher
{
public:
    // False when the path names no file that can be run, or starting it failed.
    static bool startDetached(const QString &path);
};

} // namespace kest
