/*
 * Shows the time out and the exit date as read-only fields in a two-row grid; prepareAtStartUp
 * fills both from the desk's clock.
 */
#include "visitors/TimeOutPanel.h"

#include "app/Clock.h"
#include "app/DeskContext.h"
#include "app/Form.h"
#include "data/Values.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace kest {

TimeOutPanel::TimeOutPanel(DeskContext &ctx, QWidget *parent)
    : Panel(ctx, QStringLiteral("frmTimeOut"), QStringLiteral("OUT TIME "), parent)
    , m_timeOut(makeLineEdit(this, QStringLiteral("txttimeout")))
    , m_exitDate(makeLineEdit(this, QStringLiteral("txtExitDate")))
{
    // Read only: both values come from the clock, never from typing.
    m_timeOut->setReadOnly(true);
    m_exitDate->setReadOnly(true);
    auto *grid = new QGridLayout;
    grid->addWidget(makeLabel(this, QStringLiteral("Time Out"), m_timeOut), 0, 0);
    grid->addWidget(m_timeOut, 0, 1);
    grid->addWidget(makeLabel(this, QStringLiteral("Exit Date"), m_exitDate), 1, 0);
    grid->addWidget(m_exitDate, 1, 1);
    body()->addLayout(grid);
}

void TimeOutPanel::prepareAtStartUp()
{
    m_timeOut->setText(formatTime(ctx().clock.time()));
    // The date is written month-day-year with hyphens.
    m_exitDate->setText(formatDate(ctx().clock.today(), DateForm::MonthDayYearHyphen));
}

} // namespace kest
