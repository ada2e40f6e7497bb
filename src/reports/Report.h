#pragma once

#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QStringList>

namespace kest {

// The printed report layouts: the four of the report panels, the roll call of who is on
// site, the items not returned, the entries of the audit trail, the pass register and the
// visits announced ahead with what became of them.
enum class ReportLayout {
    VisitorWise,
    EmployeeWise,
    GatePassWise,
    EquipmentWise,
    RollCall,
    ItemsNotReturned,
    AuditTrail,
    PassRegister,
    ExpectedArrived
};

// A report as printed: its layout (title and column headings) and one line of cells per row,
// in the order printed, every value already in the form it is printed in.
struct Report
{
    Q_DECLARE_TR_FUNCTIONS(Report)
public:
    ReportLayout layout = ReportLayout::VisitorWise;
    QList<QStringList> rows;
    // A line under the version caption (the roll call: when it was made); empty: none.
    QString note = {};
    // Rows printed in red (the register's missing numbers), by their index in `rows`.
    QList<int> redRows = {};
    // A line that goes wherever the report goes: printed in red under the note, and the first
    // line of its CSV (the roll call made from the desk's copy); empty: none.
    QString warning = {};

    QString title() const;
    QStringList headings() const;
    // The layout's name (VisitorWiseReport ...), the report window's objectName.
    QString layoutName() const;
};

// The words printed on every report.
namespace reporttext {
// The version caption under every title, as the layouts have always printed it.
QString versionCaption();
// The report footer: this program's own credit line.
QString credit();
// "Page 2 of 7".
QString pageOf(int page, int pages);
} // namespace reporttext

} // namespace kest
