#pragma once

#include <QList>
#include <QString>

namespace kest {

// One setting as it was and as it is to be, for the details of a "settings changed" entry.
struct SettingChange
{
    QString name;
    QString before;
    QString after;
    bool secret = false; // a password: its values never reach the trail
};

// "name: before -> after" for each setting whose value differs (an empty value as "(none)"),
// joined by "; ". A secret that differs is only named ("password changed"). Empty when nothing
// changed.
QString describeSettingChanges(const QList<SettingChange> &changes);

} // namespace kest
