/*
 * Asks for the employee-wise report: an employee id, the employee's names and a span of days. The
 * id list is filled from ReportLookups when the panel opens and each time the id field gains
 * focus; when it loses focus, the names are looked up in EmployeeStore and shown. stage sends only
 * the id and the two dates to ReportStaging, so the names are for display only. resetFields clears
 * the names and leaves the id and dates as they are.
 */
#include "reports/EmployeeReportPanel.h"

#include "desk/Clock.h"
#include "desk/DeskContext.h"
#include "desk/Form.h"
#include "input/EnterMoves.h"
#include "input/FocusEvents.h"
#include "masters/EmployeeStore.h"
#include "reports/ReportLookups.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>

namespace kest {

EmployeeReportPanel::EmployeeReportPanel(DeskContext &ctx, QWidget *parent)
    : ReportPanel(ctx, ReportLayout::EmployeeWise, QStringLiteral("frmEmployeeReport"),
                  tr("EMPLOYEE REPORT"), parent)
    , m_id(makeComboBox(this, QStringLiteral("cmbEmpId"), true))
    , m_firstName(makeLineEdit(this, QStringLiteral("cmbEmpFirstName")))
    , m_middleName(makeLineEdit(this, QStringLiteral("cmbEmpMiddleName")))
    , m_lastName(makeLineEdit(this, QStringLiteral("cmbEmpLastName")))
    , m_from(makeDatePicker(this, QStringLiteral("txtFromDate"), tr("Select the from date "),
                            ctx.clock.today()))
    , m_to(makeDatePicker(this, QStringLiteral("txtToDate"), tr("Select the from date "),
                          ctx.clock.today()))
{
    addField(tr("Emp ID"), m_id);
    addField(tr("First Name"), m_firstName);
    addField(tr("Middle Name"), m_middleName);
    addField(tr("Last Name"), m_lastName);
    addField(tr("From"), m_from);
    addField(tr("To"), m_to);
    addButtons(QStringLiteral("cmdEmployeeReportPrint"), QStringLiteral("cmdEmployeeReportRefresh"),
               QStringLiteral("cmdEmployeeReportExit"));

    enterMoves().add(m_id, m_from);
    FocusEvents::onFocusIn(m_id, [this] { fillIds(); });
    FocusEvents::onFocusOut(m_id, [this] { showEmployeeNames(); });
}

void EmployeeReportPanel::open()
{
    showAlone();
    // The list is filled here too: a field that has the focus already gets no focus event.
    fillIds();
    m_id->setFocus(Qt::OtherFocusReason);
}

void EmployeeReportPanel::fillIds()
{
    // The items are replaced only when found(ids) holds; otherwise the list keeps what it had.
    if (const auto ids = ReportLookups(ctx().db).employeeIds(); found(ids))
        replaceItems(m_id, ids.value);
}

void EmployeeReportPanel::showEmployeeNames()
{
    // The id is looked up by the combo's current text, so whatever the field shows when focus
    // leaves it decides which names appear.
    const auto employee = EmployeeStore(ctx().db).find(m_id->currentText());
    // An id not on record leaves the names as they are.
    if (!found(employee) || !employee.value)
        return;
    m_firstName->setText(employee.value->employee.firstName);
    m_middleName->setText(employee.value->employee.middleName);
    m_lastName->setText(employee.value->employee.lastName);
}

DbResult<StagedReport> EmployeeReportPanel::stage() const
{
    // The names are not part of the request; only the id and the From and To dates decide what is
    // staged.
    return ReportStaging(ctx().db).employeeWise(
        {m_id->currentText(), m_from->date(), m_to->date()});
}

void EmployeeReportPanel::resetFields()
{
    // The id and the dates are kept, so the next report can reuse them.
    for (QLineEdit *box : {m_firstName, m_middleName, m_lastName})
        box->clear();
}

} // namespace kest
