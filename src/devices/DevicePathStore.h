#pragma once

#include "data/Sql.h"

#include <QSqlDatabase>
#include <QString>
#include <optional>

namespace kest {

// The outside programs the desk starts: the card scanner's and the web camera's.
enum class DeviceProgram { CardScanner, Camera };

// The stored paths of the two programs (scanner_path, web_cam_path: at most one row each) and
// the pictures loaded (imagelibrary, one row per load; nothing reads it back).
class DevicePathStore
{
public:
    // `user`: who is logged in, named in the audit entry of a path changed.
    explicit DevicePathStore(QSqlDatabase db, QString user = {});

    // The stored path; none when no path is stored. A NULL path reads as the empty text.
    DbResult<std::optional<QString>> programPath(DeviceProgram program) const;
    // Replaces the stored path; an empty path removes it. One transaction: the table never
    // holds two rows, nor loses the old row when the new one cannot be stored. A path that
    // differs from the stored one is recorded in the audit trail (old -> new) with it.
    DbStatus setProgramPath(DeviceProgram program, const QString &path) const;

    // Appends the path of a picture load (the empty text when the choice was cancelled).
    DbStatus recordPicture(const QString &path) const;

private:
    QSqlDatabase m_db;
    QString m_user;
};

} // namespace kest
