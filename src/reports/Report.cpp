#include "reports/Report.h"

#include "desk/Titles.h"

namespace kest {

QString Report::title() const
{
    switch (layout) {
    case ReportLayout::VisitorWise:
        return tr("VISITOR INFORMATION REPORT");
    case ReportLayout::EmployeeWise:
        return tr("EMPLOYEE INFORMATION REPORT");
    case ReportLayout::GatePassWise:
        return tr("VISITOR INFORMATION REPORT/GATEPASS");
    case ReportLayout::EquipmentWise:
        return tr("EQUIPMENT DETAIL REPORT");
    case ReportLayout::RollCall:
        return tr("ROLL CALL");
    case ReportLayout::ItemsNotReturned:
        return tr("ITEMS NOT RETURNED");
    }
    return {};
}

QStringList Report::headings() const
{
    switch (layout) {
    case ReportLayout::VisitorWise:
        return {tr("Emp First Name"), tr("Emp Middle Name"), tr("Emp Last Name"), tr("Department"),
                tr("Meeting Date"),   tr("In Time"),         tr("Out Time")};
    case ReportLayout::EmployeeWise:
        return {tr("Vist First Name"),
                tr("Vist Middle Name"),
                tr("Vist Last Name"),
                tr("Company"),
                tr("Date"),
                tr("In Time"),
                tr("Out Time")};
    case ReportLayout::GatePassWise:
        return {tr("Pass No."),     tr("Visitor Name"), tr("Company"), tr("Employee Name"),
                tr("Meeting Date"), tr("In Time"),      tr("Out Time")};
    case ReportLayout::EquipmentWise:
        return {tr("Vist_Name"), tr("Item 1"),  tr("Item 2"),   tr("Item 3"),  tr("In Time"),
                tr("Out Time"),  tr("In Date"), tr("LastName"), tr("Out Date")};
    case ReportLayout::RollCall:
        // The last column is ticked by hand as each name answers.
        return {tr("Department"), tr("Pass No."), tr("Visitor Name"), tr("Company"),
                tr("To See"),     tr("In"),       tr("Items"),        tr("Present")};
    case ReportLayout::ItemsNotReturned:
        return {tr("Pass No."), tr("Visitor Name"), tr("Meeting Date"), tr("Out Time"),
                tr("Sr.NO"),    tr("Item")};
    }
    return {};
}

QString Report::layoutName() const
{
    switch (layout) {
    case ReportLayout::VisitorWise:
        return QStringLiteral("VisitorWiseReport");
    case ReportLayout::EmployeeWise:
        return QStringLiteral("EmployeeWiseReport");
    case ReportLayout::GatePassWise:
        return QStringLiteral("GatePassWiseReport");
    case ReportLayout::EquipmentWise:
        return QStringLiteral("EquipmentWiseReport");
    case ReportLayout::RollCall:
        return QStringLiteral("RollCallReport");
    case ReportLayout::ItemsNotReturned:
        return QStringLiteral("ItemsNotReturnedReport");
    }
    return {};
}

namespace reporttext {

QString versionCaption() { return Report::tr("KEST VER. 1.0"); }

QString credit()
{
    return Report::tr("KEST Ver %1 \u00b7 Visitor and gate pass management").arg(kVersion);
}

QString pageOf(int page, int pages) { return Report::tr("Page %1 of %2").arg(page).arg(pages); }

} // namespace reporttext

} // namespace kest
