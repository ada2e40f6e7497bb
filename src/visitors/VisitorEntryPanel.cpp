#include "visitors/VisitorEntryPanel.h"

#include "app/Clock.h"
#include "app/DeskContext.h"
#include "app/Form.h"
#include "app/Messenger.h"
#include "app/Titles.h"
#include "data/Values.h"
#include "visitors/VisitStore.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace kest {

VisitorEntryPanel::VisitorEntryPanel(DeskContext &ctx, QWidget *parent)
    : Panel(ctx, QStringLiteral("frmVistManagementSys"),
            QStringLiteral("VISITOR INFORMATION ENTRY"), parent)
    , m_timeIn(makeLineEdit(this, QStringLiteral("txtTimeIn")))
    , m_meetingDate(makeLineEdit(this, QStringLiteral("txtMeetingDate")))
    , m_gatePassNum(new QLabel(this))
{
    m_timeIn->setReadOnly(true);
    m_meetingDate->setReadOnly(true);
    m_gatePassNum->setObjectName(QStringLiteral("lblGatePassNum"));
    m_gatePassNum->setProperty("kestGatePass", true);

    auto *grid = new QGridLayout;
    grid->addWidget(makeLabel(this, QStringLiteral("Gate Pass:")), 0, 0);
    grid->addWidget(m_gatePassNum, 0, 1);
    grid->addWidget(makeLabel(this, QStringLiteral("Date"), m_meetingDate), 1, 0);
    grid->addWidget(m_meetingDate, 1, 1);
    grid->addWidget(makeLabel(this, QStringLiteral("In Time"), m_timeIn), 2, 0);
    grid->addWidget(m_timeIn, 2, 1);
    body()->addLayout(grid);
}

void VisitorEntryPanel::prepareAtStartUp()
{
    m_timeIn->setText(formatTime(ctx().clock.time()));
    m_meetingDate->setText(formatDate(ctx().clock.today(), DateForm::DayMonthYearSlash));
    showNextGatePassNumber();
}

void VisitorEntryPanel::showNextGatePassNumber()
{
    m_gatePassNum->clear();
    const auto next = VisitStore(ctx().db).nextGatePassNumber();
    if (!next.ok()) {
        ctx().messenger.message(next.error.text(), kTitleVersion, MessageIcon::Critical);
        return;
    }
    m_gatePassNum->setText(QString::number(next.value));
}

void VisitorEntryPanel::openAfterLogin(bool focusFirstName)
{
    Q_UNUSED(focusFirstName)
    showAlone();
}

} // namespace kest

namespace kest {

void VisitorEntryPanel::clearForLogin()
{
    m_timeIn->clear();
    m_meetingDate->clear();
}

} // namespace kest
