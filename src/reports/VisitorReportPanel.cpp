/*
 * Builds the visitor-wise report panel: three editable name lists and From and To pickers that
 * both start on the clock's today. The lists fill in order. First names are listed on open and on
 * Refresh; middle names, for the current first name, when the middle list takes focus; last names,
 * for the first and middle names, when the last list takes focus. Print hands the five field
 * values to ReportStaging::visitorWise, which makes the checks.
 */
#include "reports/VisitorReportPanel.h"

#include "desk/Clock.h"
#include "desk/DeskContext.h"
#include "desk/Form.h"
#include "input/EnterMoves.h"
#include "input/FocusEvents.h"
#include "reports/ReportLookups.h"

#include <QComboBox>
#include <QDateEdit>

namespace kest {

VisitorReportPanel::VisitorReportPanel(DeskContext &ctx, QWidget *parent)
    : ReportPanel(ctx, ReportLayout::VisitorWise, QStringLiteral("FrmVisitorWiseReport"),
                  tr("VISITOR REPORT"), parent)
    , m_firstName(makeComboBox(this, QStringLiteral("cmbVistFirstName"), true))
    , m_middleName(makeComboBox(this, QStringLiteral("cmbVistMiddleName"), true))
    , m_lastName(makeComboBox(this, QStringLiteral("cmbVistLastName"), true))
    , m_from(makeDatePicker(this, QStringLiteral("txtFromDate1"), tr("Select the from date "),
                            ctx.clock.today()))
    , m_to(makeDatePicker(this, QStringLiteral("txtToDate1"), tr("Select the from date "),
                          ctx.clock.today()))
{
    addField(tr("Frist Name"), m_firstName);
    addField(tr("Middle Name"), m_middleName);
    addField(tr("Last Name"), m_lastName);
    addField(tr("From Date"), m_from);
    addField(tr("To Date"), m_to);
    addButtons(QStringLiteral("cmdVisitorReportPrint"), QStringLiteral("cmdVisitorReportRefresh"),
               QStringLiteral("cmdVisitorReportExit"));

    // Enter moves down the name lists and from the last name on to the From date.
    enterMoves().add(m_firstName, m_middleName);
    enterMoves().add(m_middleName, m_lastName);
    enterMoves().add(m_lastName, m_from);
    // The lists are filled again each time they take focus, so a first name changed afterwards is
    // reflected the next time the later list is entered.
    FocusEvents::onFocusIn(m_middleName, [this] { fillMiddleNames(); });
    FocusEvents::onFocusIn(m_lastName, [this] { fillLastNames(); });
}

void VisitorReportPanel::open()
{
    fillFirstNames();
    showAlone();
    m_firstName->setFocus(Qt::OtherFocusReason);
}

void VisitorReportPanel::fillFirstNames()
{
    if (const auto names = ReportLookups(ctx().db).visitorFirstNames(); found(names))
        replaceItems(m_firstName, names.value);
}

void VisitorReportPanel::fillMiddleNames()
{
    const QString first = m_firstName->currentText();
    // Without a first name, the middle list keeps whatever it holds.
    if (first.isEmpty())
        return;
    if (const auto names = ReportLookups(ctx().db).visitorMiddleNames(first); found(names))
        replaceItems(m_middleName, names.value);
}

void VisitorReportPanel::fillLastNames()
{
    const QString first = m_firstName->currentText();
    if (first.isEmpty())
        return;
    // An empty middle name is passed on as it is.
    const auto names = ReportLookups(ctx().db).visitorLastNames(first, m_middleName->currentText());
    if (found(names))
        replaceItems(m_lastName, names.value);
}

DbResult<StagedReport> VisitorReportPanel::stage() const
{
    // Each list's text is what gets sent, so a typed name counts even when it is not among the
    // list's items.
    return ReportStaging(ctx().db).visitorWise(
        {m_firstName->currentText(), m_middleName->currentText(), m_lastName->currentText(),
         m_from->date(), m_to->date()});
}

void VisitorReportPanel::resetFields()
{
    // The dates keep their values; only the name lists are emptied, items and text, before the
    // first names are listed again.
    for (QComboBox *box : {m_firstName, m_middleName, m_lastName})
        empty(box);
    fillFirstNames();
}

} // namespace kest
