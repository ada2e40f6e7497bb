/*
 * Runs the administrator's import of an old desk database with the desk's own dialogs around
 * LegacyImport. askAndImport picks the file and hands it to importFrom, which first runs without
 * merging; only a Refused outcome leads to one yes/no question and, on yes, a second run that
 * merges. Each run gets its own window-modal progress dialog, whose callback moves the bar, calls
 * the step observer and passes Cancel back to the import. The final result's text is then shown:
 * as critical for an unreadable file or a database error, otherwise as information.
 */
#include "legacy/LegacyImportCommand.h"

#include "desk/DeskContext.h"
#include "desk/FileDialogs.h"
#include "desk/Messenger.h"
#include "desk/Titles.h"

#include <QApplication>
#include <QProgressDialog>

namespace kest {

LegacyImportCommand::LegacyImportCommand(DeskContext &ctx, QWidget *parent, MdbTableReader reader)
    : m_ctx(ctx)
    , m_parent(parent)
    , m_reader(std::move(reader))
{
}

void LegacyImportCommand::askAndImport()
{
    const QString file = FileDialogs::openFileName(m_parent, tr("Import old database"), QString(),
                                                   tr("Old desk database (*.mdb);;All files (*)"));
    if (!file.isEmpty())
        importFrom(file);
}

LegacyImport::Result LegacyImportCommand::runWithProgress(const QString &file, bool merge)
{
    // A range of 0 to 0 shows a moving bar with no end until the first step reports a total.
    QProgressDialog progress(tr("Importing %1...").arg(file), tr("Cancel"), 0, 0, m_parent);
    progress.setObjectName(QStringLiteral("importProgress"));
    progress.setWindowTitle(titleApp());
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    // Reaching the maximum neither hides nor resets the dialog, so it stays up and keeps its
    // Cancel state while later steps still arrive.
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.setValue(0);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The rows are stored in steps: each step shows how far it is and lets Cancel in, which
    // rolls the whole import back.
    const LegacyImport::Result result = LegacyImport(m_ctx.db, m_reader, m_ctx.session.userName)
                                            .run(file, merge, [&](int done, int total) {
                                                // The maximum is set before the value: a total of 0
                                                // puts the bar back to moving, and done 40 of total
                                                // 200 shows 20%.
                                                progress.setMaximum(total);
                                                progress.setValue(done);
                                                if (m_onStep)
                                                    m_onStep();
                                                // Returning false is how LegacyImport learns of
                                                // Cancel.
                                                return !progress.wasCanceled();
                                            });
    // The normal cursor is back before the merge question or the summary appears.
    QApplication::restoreOverrideCursor();
    return result;
}

LegacyImport::Result LegacyImportCommand::importFrom(const QString &file)
{
    // The first run never merges, so a desk that already holds visits is refused before anything
    // is stored.
    LegacyImport::Result result = runWithProgress(file, false);
    if (result.outcome == LegacyImport::Outcome::Refused) {
        // Answering No returns the refused result without showing any message.
        if (!m_ctx.messenger.askYesNo(
                tr("The desk database already holds visits.\nAdd the old database's rows to "
                   "them? Rows already present are skipped, and a gate pass number held by "
                   "another visit is not imported."),
                titleApp(), MessageIcon::Question))
            return result;
        result = runWithProgress(file, true);
    }
    // Cancelled and NothingImported count as not failed and are shown as information.
    const bool failed = result.outcome == LegacyImport::Outcome::Unreadable
        || result.outcome == LegacyImport::Outcome::DatabaseError;
    m_ctx.messenger.message(result.text().trimmed(), titleApp(),
                            failed ? MessageIcon::Critical : MessageIcon::Information);
    return result;
}

} // namespace kest
