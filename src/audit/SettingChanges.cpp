#include "audit/SettingChanges.h"

#include <QStringList>

namespace kest {

QString describeSettingChanges(const QList<SettingChange> &changes)
{
    QStringList parts;
    for (const SettingChange &change : changes) {
        if (change.before == change.after)
            continue;
        if (change.secret)
            parts << QStringLiteral("%1 changed").arg(change.name);
        else
            parts << QStringLiteral("%1: %2 -> %3").arg(change.name, change.before, change.after);
    }
    return parts.join(QStringLiteral("; "));
}

} // namespace kest
