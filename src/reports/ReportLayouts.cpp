/*
 * Declares each report layout once: its window name, printed title and headings, the scratch table
 * its rows are staged in, the statement that copies matching visits there and the one that reads
 * them back sorted, and how each read-back column prints. Every stage or read statement carries a
 * %1 that withVoidMark fills with one text column wrapped by voidMarked, so a voided pass prints
 * with " (VOID)" after it. The ? markers are left for the caller to bind in the order they appear.
 * The table is built on the first call to declarationOf, which scans it for the requested layout.
 */
#include "reports/ReportLayouts.h"

#include <array>

namespace kest {

namespace {

// The visits of one visitor (a missing middle name stored as NULL or as the empty text alike)
// in a range of meeting dates: the employees met.
const char *const kStageVisitorWise = R"(
insert into temp1 (emp_first_name, emp_middle_name, emp_last_name, department, meeting_date,
                   timein, timeout)
select empmast.first_name, empmast.middle_name, empmast.last_name, %1,
       visitor_information.meeting_date, visitor_information.timein, visitor_information.timeout
from visitor_information
join empmast on lower(empmast.emp_id) = lower(visitor_information.emp_id)
join dept_mast on lower(dept_mast.dept_code) = lower(empmast.dept_code)
where lower(visitor_information.first_name) = lower(?)
  and lower(coalesce(visitor_information.middle_name, '')) = lower(?)
  and lower(visitor_information.last_name) = lower(?)
  and visitor_information.meeting_date between ? and ?)";
// Reads the staged rows back in the order of the layout's headings and cells: four texts, the
// date, then the two times. Sorting by date and time in, then by name and department, puts visits
// at the same time in a fixed order. The staging statement above takes first, middle and last
// name, then the from and to dates, at its markers.
const char *const kReadVisitorWise = R"(
select emp_first_name, emp_middle_name, emp_last_name, department, meeting_date, timein, timeout
from temp1 order by meeting_date, timein, emp_first_name, emp_last_name, department)";

// The visits made to one employee in a range of meeting dates.
const char *const kStageEmployeeWise = R"(
insert into temp (visitor_first_name, visitor_middle_name, visitor_last_name, company,
                  meeting_date, time_in, time_out)
select visitor_information.first_name, visitor_information.middle_name,
       %1, visitor_information.vist_company,
       visitor_information.meeting_date, visitor_information.timein, visitor_information.timeout
from visitor_information
join empmast on lower(empmast.emp_id) = lower(visitor_information.emp_id)
where lower(visitor_information.emp_id) = lower(?) and lower(empmast.emp_id) = lower(?)
  and visitor_information.meeting_date between ? and ?)";
// The seven columns line up with the seven headings and cells of the employee layout; the staging
// statement above takes the employee id at both of its first two markers, then the from and to
// dates.
const char *const kReadEmployeeWise = R"(
select visitor_first_name, visitor_middle_name, visitor_last_name, company, meeting_date,
       time_in, time_out
from temp order by meeting_date, time_in, visitor_first_name, visitor_last_name, company)";

// The visits of a range of gate pass numbers whose employee is on record.
const char *const kStageGatePassWise = R"(
insert into temp2 (pass_no, vist_first, vist_middle, vist_last, company, emp_first, emp_middle,
                   emp_last, meeting_date, timein, timeout)
select visitor_information.gatepass_num, visitor_information.first_name,
       visitor_information.middle_name, %1,
       visitor_information.vist_company, empmast.first_name, empmast.middle_name,
       empmast.last_name, visitor_information.meeting_date, visitor_information.timein,
       visitor_information.timeout
from visitor_information
join empmast on lower(empmast.emp_id) = lower(visitor_information.emp_id)
where visitor_information.gatepass_num between ? and ?)";
// The middle names are staged but not printed.
const char *const kReadGatePassWise = R"(
select pass_no, vist_first, vist_last, company, emp_first, emp_last, meeting_date, timein, timeout
from temp2 order by pass_no)";

// The visits of a range of meeting dates that carried items in, read from the visits themselves:
// the equipment report has no staging table.
const char *const kReadEquipment = R"(
select first_name, item1, item2, item3, timein, timeout, meeting_date, %1, exitdate
from visitor_information
where meeting_date between ? and ?
  and (trim(coalesce(item1, '')) <> '' or trim(coalesce(item2, '')) <> ''
       or trim(coalesce(item3, '')) <> '')
order by meeting_date, timein, gatepass_num)";

// A text column of a visit with " (VOID)" after it when the visit's pass was voided: every
// report shows a void pass as void.
QString voidMarked(const char *column)
{
    // The exists test looks the visit's pass number up in kest_pass_void, so the mark depends only
    // on that table. The coalesce is needed because in SQL NULL || text is NULL: a voided visit
    // whose column is NULL still prints " (VOID)" alone rather than nothing. An unvoided visit
    // keeps the column as it is, NULL included. QString::arg puts the column name at every %1, so
    // it appears in both branches.
    return QStringLiteral("case when exists (select 1 from kest_pass_void "
                          "where kest_pass_void.gatepass_num = visitor_information.gatepass_num) "
                          "then coalesce(%1, '') || ' (VOID)' else %1 end")
        .arg(QLatin1String(column));
}

// Puts the void-marked expression at the statement's %1 and leaves its ? markers alone, since
// QString::arg only replaces %-numbered markers and does not scan the substituted text again.
QString withVoidMark(const char *statement, const char *column)
{
    return QString::fromUtf8(statement).arg(voidMarked(column));
}

// Every layout once.
const std::array<ReportDeclaration, 9> &declarations()
{
    using C = Cell;
    // A function-local static, so the nine entries and their composed statements are built once,
    // on the first call, and C++ makes that first initialisation thread-safe. Each brace list
    // fills ReportDeclaration in field order: layout, name, title, headings, staging table, stage,
    // read, cells, then ruleUnderCaptions, which only the equipment entry sets. Titles and
    // headings pass through QT_TRANSLATE_NOOP, which marks them for translation under the Report
    // context but stores them untranslated. The last five entries carry headings only; their
    // statements and cells are left empty here.
    static const std::array<ReportDeclaration, 9> table{{
        {ReportLayout::VisitorWise,
         QStringLiteral("VisitorWiseReport"),
         QT_TRANSLATE_NOOP("Report", "VISITOR INFORMATION REPORT"),
         {QT_TRANSLATE_NOOP("Report", "Emp First Name"),
          QT_TRANSLATE_NOOP("Report", "Emp Middle Name"),
          QT_TRANSLATE_NOOP("Report", "Emp Last Name"), QT_TRANSLATE_NOOP("Report", "Department"),
          QT_TRANSLATE_NOOP("Report", "Meeting Date"), QT_TRANSLATE_NOOP("Report", "In Time"),
          QT_TRANSLATE_NOOP("Report", "Out Time")},
         QStringLiteral("temp1"),
         withVoidMark(kStageVisitorWise, "dept_mast.dept_name"),
         QString::fromUtf8(kReadVisitorWise),
         {C::Text, C::Text, C::Text, C::Text, C::Date, C::Time, C::Time}},
        {ReportLayout::EmployeeWise,
         QStringLiteral("EmployeeWiseReport"),
         QT_TRANSLATE_NOOP("Report", "EMPLOYEE INFORMATION REPORT"),
         {QT_TRANSLATE_NOOP("Report", "Vist First Name"),
          QT_TRANSLATE_NOOP("Report", "Vist Middle Name"),
          QT_TRANSLATE_NOOP("Report", "Vist Last Name"), QT_TRANSLATE_NOOP("Report", "Company"),
          QT_TRANSLATE_NOOP("Report", "Date"), QT_TRANSLATE_NOOP("Report", "In Time"),
          QT_TRANSLATE_NOOP("Report", "Out Time")},
         QStringLiteral("temp"),
         withVoidMark(kStageEmployeeWise, "visitor_information.last_name"),
         QString::fromUtf8(kReadEmployeeWise),
         {C::Text, C::Text, C::Text, C::Text, C::Date, C::Time, C::Time}},
        {ReportLayout::GatePassWise,
         QStringLiteral("GatePassWiseReport"),
         QT_TRANSLATE_NOOP("Report", "VISITOR INFORMATION REPORT/GATEPASS"),
         {QT_TRANSLATE_NOOP("Report", "Pass No."), QT_TRANSLATE_NOOP("Report", "Visitor Name"),
          QT_TRANSLATE_NOOP("Report", "Company"), QT_TRANSLATE_NOOP("Report", "Employee Name"),
          QT_TRANSLATE_NOOP("Report", "Meeting Date"), QT_TRANSLATE_NOOP("Report", "In Time"),
          QT_TRANSLATE_NOOP("Report", "Out Time")},
         QStringLiteral("temp2"),
         withVoidMark(kStageGatePassWise, "visitor_information.last_name"),
         QString::fromUtf8(kReadGatePassWise),
         {C::Number, C::TwoTexts, C::Text, C::TwoTexts, C::Date, C::Time, C::Time}},
        {ReportLayout::EquipmentWise,
         QStringLiteral("EquipmentWiseReport"),
         QT_TRANSLATE_NOOP("Report", "EQUIPMENT DETAIL REPORT"),
         {QT_TRANSLATE_NOOP("Report", "Vist_Name"), QT_TRANSLATE_NOOP("Report", "Item 1"),
          QT_TRANSLATE_NOOP("Report", "Item 2"), QT_TRANSLATE_NOOP("Report", "Item 3"),
          QT_TRANSLATE_NOOP("Report", "In Time"), QT_TRANSLATE_NOOP("Report", "Out Time"),
          QT_TRANSLATE_NOOP("Report", "In Date"), QT_TRANSLATE_NOOP("Report", "LastName"),
          QT_TRANSLATE_NOOP("Report", "Out Date")},
         {},
         {},
         withVoidMark(kReadEquipment, "last_name"),
         {C::Text, C::Text, C::Text, C::Text, C::Time, C::Time, C::Date, C::Text, C::Date},
         true},
        // Read straight from the open passes, never staged.
        {ReportLayout::RollCall,
         QStringLiteral("RollCallReport"),
         QT_TRANSLATE_NOOP("Report", "ROLL CALL"),
         // The last column is ticked by hand as each name answers.
         {QT_TRANSLATE_NOOP("Report", "Department"), QT_TRANSLATE_NOOP("Report", "Pass No."),
          QT_TRANSLATE_NOOP("Report", "Visitor Name"), QT_TRANSLATE_NOOP("Report", "Company"),
          QT_TRANSLATE_NOOP("Report", "To See"), QT_TRANSLATE_NOOP("Report", "In"),
          QT_TRANSLATE_NOOP("Report", "Items"), QT_TRANSLATE_NOOP("Report", "Present")},
         {},
         {},
         {},
         {}},
        {ReportLayout::ItemsNotReturned,
         QStringLiteral("ItemsNotReturnedReport"),
         QT_TRANSLATE_NOOP("Report", "ITEMS NOT RETURNED"),
         {QT_TRANSLATE_NOOP("Report", "Pass No."), QT_TRANSLATE_NOOP("Report", "Visitor Name"),
          QT_TRANSLATE_NOOP("Report", "Meeting Date"), QT_TRANSLATE_NOOP("Report", "Out Time"),
          QT_TRANSLATE_NOOP("Report", "Sr.NO"), QT_TRANSLATE_NOOP("Report", "Item")},
         {},
         {},
         {},
         {}},
        {ReportLayout::AuditTrail,
         QStringLiteral("AuditTrailReport"),
         QT_TRANSLATE_NOOP("Report", "AUDIT TRAIL"),
         {QT_TRANSLATE_NOOP("Report", "No."), QT_TRANSLATE_NOOP("Report", "Time"),
          QT_TRANSLATE_NOOP("Report", "Desk"), QT_TRANSLATE_NOOP("Report", "User"),
          QT_TRANSLATE_NOOP("Report", "Action"), QT_TRANSLATE_NOOP("Report", "Subject"),
          QT_TRANSLATE_NOOP("Report", "Details")},
         {},
         {},
         {},
         {}},
        // Read from the visits, the trail, the slips, the voids and the imports, never staged.
        {ReportLayout::PassRegister,
         QStringLiteral("PassRegisterReport"),
         QT_TRANSLATE_NOOP("Report", "PASS REGISTER"),
         {QT_TRANSLATE_NOOP("Report", "Pass No."), QT_TRANSLATE_NOOP("Report", "Issued"),
          QT_TRANSLATE_NOOP("Report", "Desk"), QT_TRANSLATE_NOOP("Report", "User"),
          QT_TRANSLATE_NOOP("Report", "Printed"), QT_TRANSLATE_NOOP("Report", "Reprinted"),
          QT_TRANSLATE_NOOP("Report", "Voided"), QT_TRANSLATE_NOOP("Report", "Status")},
         {},
         {},
         {},
         {}},
        // Read from the visits announced ahead, never staged.
        {ReportLayout::ExpectedArrived,
         QStringLiteral("ExpectedArrivedReport"),
         QT_TRANSLATE_NOOP("Report", "EXPECTED AND ARRIVED"),
         {QT_TRANSLATE_NOOP("Report", "Date"), QT_TRANSLATE_NOOP("Report", "Time"),
          QT_TRANSLATE_NOOP("Report", "Visitor Name"), QT_TRANSLATE_NOOP("Report", "Company"),
          QT_TRANSLATE_NOOP("Report", "To See"), QT_TRANSLATE_NOOP("Report", "State"),
          QT_TRANSLATE_NOOP("Report", "Pass No."), QT_TRANSLATE_NOOP("Report", "Announced By")},
         {},
         {},
         {},
         {}},
    }};
    // The static outlives every caller, so the references declarationOf hands out stay valid for
    // the life of the program.
    return table;
}

} // namespace

// A linear scan of the nine entries; each layout appears in the table once, so the first match is
// the only one.
const ReportDeclaration &declarationOf(ReportLayout layout)
{
    for (const ReportDeclaration &declaration : declarations()) {
        if (declaration.layout == layout)
            return declaration;
    }
    // The loop is expected to return for any layout passed in; falling past it is declared
    // unreachable rather than returning a value.
    Q_UNREACHABLE();
}

} // namespace kest
