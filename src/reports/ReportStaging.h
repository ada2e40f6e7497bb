#pragma once

#include "data/Sql.h"
#include "reports/Report.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <optional>

namespace kest {

// What a report's Print was given.
struct VisitorReportRequest
{
    QString firstName;
    QString middleName; // empty: the visits stored without a middle name (NULL or empty)
    QString lastName;
    QDate from;
    QDate to;
};

struct EmployeeReportRequest
{
    QString employeeId;
    QDate from;
    QDate to;
};

// The gate pass numbers as typed or picked.
struct GatePassReportRequest
{
    QString from;
    QString to;
};

struct EquipmentReportRequest
{
    QDate from;
    QDate to;
};

// The check a Print can fail before anything is staged.
enum class ReportCheck {
    VisitorName, // first or last name empty
    EmployeeId, // id empty, or a date missing
    GatePassNumber, // a number empty, or not a stored gate pass number
    DateOrder, // From after To
};

// What a Print gives: the failed check, or the report made of the rows it staged.
struct StagedReport
{
    std::optional<ReportCheck> failedCheck;
    Report report;
};

// Each report's Print: empties its staging table (temp1, temp, temp2), checks what was given,
// copies the rows of its query into the staging table and reads them back as the report.
// Dates are printed as mm/dd/yyyy, times as HH:MM:SS, a time out not yet recorded as an empty
// text. Everything runs in one transaction that holds the staging table, so desks sharing a
// database that print the same report at once each get the rows they staged; the rows stay
// stored until the next Print or Refresh of that report. Names and ids match whatever their
// letter case.
class ReportStaging
{
public:
    explicit ReportStaging(QSqlDatabase db);

    DbResult<StagedReport> visitorWise(const VisitorReportRequest &request) const;
    DbResult<StagedReport> employeeWise(const EmployeeReportRequest &request) const;
    // No check that From is not above To: such a range selects nothing. Visits whose employee
    // is not on record are left out.
    DbResult<StagedReport> gatePassWise(const GatePassReportRequest &request) const;
    // The visits of the date range that carried items, read from the visits themselves (the
    // equipment report has no staging table).
    DbResult<StagedReport> equipment(const EquipmentReportRequest &request) const;

    // Refresh: empties the report's staging table (nothing for the equipment report).
    DbStatus clear(ReportLayout layout) const;

    // The statement that copies a report's rows into its staging table, and the one that reads
    // them back (for the equipment report: none, and the read of the visits), for measuring.
    static QString stagingStatement(ReportLayout layout);
    static QString readStatement(ReportLayout layout);

private:
    QSqlDatabase m_db;
};

} // namespace kest
