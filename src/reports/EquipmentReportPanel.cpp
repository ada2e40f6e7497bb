/*
 * Equipment report panel: two date pickers, both set to the desk clock's today, bound the meeting
 * dates, and staging hands that pair to ReportStaging, which builds the equipment-wise report.
 */
#include "reports/EquipmentReportPanel.h"

#include "desk/Clock.h"
#include "desk/DeskContext.h"
#include "desk/Form.h"

#include <QDateEdit>

namespace kest {

EquipmentReportPanel::EquipmentReportPanel(DeskContext &ctx, QWidget *parent)
    : ReportPanel(ctx, ReportLayout::EquipmentWise, QStringLiteral("Frame1"),
                  tr("EQUIPMENT REPORT"), parent)
    , m_from(makeDatePicker(this, QStringLiteral("DTPicker1"), tr("Select the from date "),
                            ctx.clock.today()))
    , m_to(makeDatePicker(this, QStringLiteral("DTPicker2"), tr("Select the from date "),
                          ctx.clock.today()))
{
    addField(tr("From Date"), m_from);
    addField(tr("To Date"), m_to);
    addButtons(QStringLiteral("Command2"), QStringLiteral("Command4"), QStringLiteral("Command5"));
}

void EquipmentReportPanel::open()
{
    showAlone();
    // The focus goes to From, so the operator can start typing the range straight away.
    m_from->setFocus(Qt::OtherFocusReason);
}

DbResult<StagedReport> EquipmentReportPanel::stage() const
{
    // The dates are passed as the pickers hold them, From first; this panel does no check of its
    // own.
    return ReportStaging(ctx().db).equipment({m_from->date(), m_to->date()});
}

void EquipmentReportPanel::resetFields()
{
    // Refresh takes today from the same ctx().clock the constructor used, so it puts the panel
    // back as it was when opened.
    m_from->setDate(ctx().clock.today());
    m_to->setDate(ctx().clock.today());
}

} // namespace kest
