/*
 * Lets the administrator switch provisional passes on or off for the site, and keeps this desk's
 * journal copy of the site setting current. askAndSetAllowed reads the setting, asks, stores a
 * changed answer through ProvisionalSetting and then calls cacheOnDesk. Failures the user acted on
 * are shown through the messenger. Failures while caching are only logged, since they come after a
 * login the user did not aim at the journal.
 */
#include "visitors/ProvisionalCommands.h"

#include "data/Logging.h"
#include "desk/Clock.h"
#include "desk/DeskContext.h"
#include "desk/Messenger.h"
#include "desk/Titles.h"
#include "visitors/ProvisionalJournal.h"
#include "visitors/ProvisionalSetting.h"

#include <QFileInfo>

namespace kest {

ProvisionalCommands::ProvisionalCommands(DeskContext &ctx)
    : m_ctx(ctx)
{
}

void ProvisionalCommands::askAndSetAllowed()
{
    // Built with the user's name for storing the answer; cacheOnDesk builds one without it, as it
    // only reads.
    const ProvisionalSetting setting(m_ctx.db, m_ctx.session.userName);
    const auto allowed = setting.allowed();
    if (!allowed.ok()) {
        m_ctx.messenger.message(allowed.error.text(), titleApp(), MessageIcon::Critical);
        return;
    }
    const bool wanted = m_ctx.messenger.askYesNo(
        tr("While no database server answers, a desk can issue provisional passes, numbered "
           "P-<desk>-<n>, and send them when a server answers again.\n\nProvisional passes are "
           "%1 now. Allow them at every desk of this site?")
            .arg(allowed.value ? tr("allowed") : tr("not allowed")),
        titleVersion(), MessageIcon::Question);
    // An unchanged answer writes nothing. A failed store returns before caching, so the desk's
    // copy is not refreshed then.
    if (wanted != allowed.value) {
        if (const DbStatus stored = setting.setAllowed(wanted); !stored.ok()) {
            m_ctx.messenger.message(stored.error.text(), titleApp(), MessageIcon::Critical);
            return;
        }
    }
    cacheOnDesk();
}

void ProvisionalCommands::cacheOnDesk()
{
    const ProvisionalSetting setting(m_ctx.db);
    const QString path = ProvisionalJournal::defaultPath();
    // An existing journal is always refreshed, so a desk learns the site has since disallowed
    // them. Without one, a failed read or a "not allowed" creates no file.
    if (!QFileInfo::exists(path)) {
        const auto allowed = setting.allowed();
        if (!allowed.ok() || !allowed.value)
            return;
    }
    ProvisionalJournal journal(path, ProvisionalJournal::localDeskName());
    if (const QString error = journal.open(); !error.isEmpty()) {
        qCWarning(lcDb).noquote() << "the desk's journal could not be opened:" << error;
        return;
    }
    if (const DbStatus cached = setting.cacheOnDesk(journal, m_ctx.clock.now()); !cached.ok())
        qCWarning(lcDb).noquote() << "the site's setting of provisional passes is not kept on "
                                     "this desk:"
                                  << cached.error.text();
}

} // namespace kest
