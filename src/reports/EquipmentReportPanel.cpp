#include "reports/EquipmentReportPanel.h"

#include "desk/Clock.h"
#include "desk/DeskContext.h"
#include "desk/Form.h"

#include <QDateEdit>
#include <QPushButton>

namespace kest {

EquipmentReportPanel::EquipmentReportPanel(DeskContext &ctx, QWidget *parent)
    : ReportPanel(ctx, QStringLiteral("Frame1"), tr("EQUIPMENT REPORT"), parent)
    , m_from(makeDatePicker(this, QStringLiteral("DTPicker1"), tr("Select the from date "),
                            ctx.clock.today()))
    , m_to(makeDatePicker(this, QStringLiteral("DTPicker2"), tr("Select the from date "),
                          ctx.clock.today()))
    , m_print(makeButton(this, QStringLiteral("Command2"), tr("Print")))
    , m_refresh(makeButton(this, QStringLiteral("Command4"), tr("Refresh")))
    , m_exit(makeButton(this, QStringLiteral("Command5"), tr("Exit")))
{
    addField(tr("From Date"), m_from);
    addField(tr("To Date"), m_to);
    addButtons({m_print, m_refresh, m_exit});

    connect(m_print, &QPushButton::clicked, this, &EquipmentReportPanel::print);
    connect(m_refresh, &QPushButton::clicked, this, &EquipmentReportPanel::refresh);
    connect(m_exit, &QPushButton::clicked, this, &Panel::hidePanel);
}

void EquipmentReportPanel::open()
{
    showAlone();
    m_from->setFocus(Qt::OtherFocusReason);
}

void EquipmentReportPanel::print()
{
    showPrinted(ReportStaging(ctx().db).equipment({m_from->date(), m_to->date()}));
}

void EquipmentReportPanel::refresh()
{
    m_from->setDate(ctx().clock.today());
    m_to->setDate(ctx().clock.today());
}

} // namespace kest
