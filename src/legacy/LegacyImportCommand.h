#pragma once

#include "legacy/LegacyImport.h"

#include <QCoreApplication>
#include <QString>
#include <functional>

class QWidget;

namespace kest {

struct DeskContext;

// The administrator's "Import old database...": asks for the old desk's db2.mdb, imports it
// with a progress bar whose Cancel leaves nothing imported, offers to merge into a desk that
// already holds visits, and shows the summary. The work is LegacyImport's.
class LegacyImportCommand
{
    Q_DECLARE_TR_FUNCTIONS(LegacyImportCommand)
public:
    LegacyImportCommand(DeskContext &ctx, QWidget *parent,
                        MdbTableReader reader = MdbTableReader());

    // Asks for the file, then importFrom().
    void askAndImport();
    // Imports `file` (asking first whether to merge when the desk holds visits) and shows how
    // it went; the result of the last run.
    LegacyImport::Result importFrom(const QString &file);

    // Called after each step of the progress bar, while it shows (tests press Cancel there).
    void setStepObserver(std::function<void()> observer) { m_onStep = std::move(observer); }

private:
    LegacyImport::Result runWithProgress(const QString &file, bool merge);

    DeskContext &m_ctx;
    QWidget *m_parent;
    MdbTableReader m_reader;
    std::function<void()> m_onStep;
};

} // namespace kest
