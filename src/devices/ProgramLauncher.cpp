#include "devices/ProgramLauncher.h"

#include <QFileInfo>
#include <QProcess>

namespace kest {

bool ProgramLauncher::startDetached(const QString &path)
{
    const QFileInfo program(path);
    if (path.isEmpty() || !program.isFile() || !program.isExecutable())
        return false;
    // In its own folder, where such programs look for their files.
    return QProcess::startDetached(program.absoluteFilePath(), {}, program.absolutePath());
}

} // namespace kest
