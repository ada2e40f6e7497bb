/*
 * Expected and Arrived panel: two pickers start at the desk clock's today. stage() refuses a
 * reversed range, then asks ExpectedArrived for the report as it stands on that clock's today.
 * Refresh puts both pickers back to today.
 */
#include "reports/ExpectedArrivedPanel.h"

#include "desk/Clock.h"
#include "desk/DeskContext.h"
#include "desk/Form.h"
#include "reports/ExpectedArrived.h"

#include <QDateEdit>

namespace kest {

ExpectedArrivedPanel::ExpectedArrivedPanel(DeskContext &ctx, QWidget *parent)
    : ReportPanel(ctx, ReportLayout::ExpectedArrived, QStringLiteral("frmExpectedArrived"),
                  tr("EXPECTED AND ARRIVED"), parent)
    , m_from(makeDatePicker(this, QStringLiteral("dtpExpectedArrivedFrom"),
                            tr("The first day of the visits"), ctx.clock.today()))
    , m_to(makeDatePicker(this, QStringLiteral("dtpExpectedArrivedTo"),
                          tr("The last day of the visits"), ctx.clock.today()))
{
    addField(tr("From Date"), m_from);
    addField(tr("To Date"), m_to);
    addButtons(QStringLiteral("cmdExpectedArrivedPrint"),
               QStringLiteral("cmdExpectedArrivedRefresh"),
               QStringLiteral("cmdExpectedArrivedExit"));
}

void ExpectedArrivedPanel::open()
{
    showAlone();
    m_from->setFocus(Qt::OtherFocusReason);
}

DbResult<StagedReport> ExpectedArrivedPanel::stage() const
{
    StagedReport staged;
    // The layout is set before the check, so a staged result that fails the check still names this
    // report's layout.
    staged.report.layout = ReportLayout::ExpectedArrived;
    // A From date after To stops here with DateOrder and no rows, and the database is never read.
    // Equal dates pass and give a one-day report.
    if (m_from->date() > m_to->date()) {
        staged.failedCheck = ReportCheck::DateOrder;
        return staged;
    }
    // Today comes from the desk clock, and it decides which visits still expected count as
    // no-shows.
    const auto made =
        ExpectedArrived(ctx().db).report(m_from->date(), m_to->date(), ctx().clock.today());
    if (!made.ok())
        return made.status();
    // The whole staged report is replaced, so its layout is the one ExpectedArrived set.
    staged.report = made.value;
    return staged;
}

void ExpectedArrivedPanel::resetFields()
{
    m_from->setDate(ctx().clock.today());
    m_to->setDate(ctx().clock.today());
}

} // namespace kest
