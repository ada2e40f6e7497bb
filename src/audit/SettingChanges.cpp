/*
 * Builds the details text of a "settings changed" entry. Settings whose before and after values
 * are equal are skipped, a differing secret is only named, and every other setting shows both
 * values, with an empty value shown as (none).
 */
#include "audit/SettingChanges.h"

#include <QStringList>

namespace kest {

namespace {

// A setting that was or becomes empty, said so.
QString shown(const QString &value) { return value.isEmpty() ? QStringLiteral("(none)") : value; }

} // namespace

QString describeSettingChanges(const QList<SettingChange> &changes)
{
    QStringList parts;
    for (const SettingChange &change : changes) {
        // The comparison is exact text, so a change only in letter case or blanks still counts.
        if (change.before == change.after)
            continue;
        if (change.secret)
            parts << QStringLiteral("%1 changed").arg(change.name);
        else
            parts << QStringLiteral("%1: %2 -> %3")
                         .arg(change.name, shown(change.before), shown(change.after));
    }
    // With no differing setting, joining an empty list gives an empty text.
    return parts.join(QStringLiteral("; "));
}

} // namespace kest
