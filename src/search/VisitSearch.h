#pragma once

#include "data/Sql.h"

#include <QCoreApplication>
#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace kest {

// What the search panel asks for: the texts of its fields as typed and the date range.
struct SearchCriteria
{
    QString firstName;
    QString lastName;
    QString employeeId;
    QString telephone;
    QDate from;
    QDate to;
};

// Which restriction a search adds to the date range; the first that applies is used.
enum class SearchCase {
    None,            // nothing to search by: no statement runs
    NameAndEmployee, // first name, last name and employee id
    FirstName,       // first name alone (last name and employee id ignored)
    EmployeeId,      // the visited employee
    Telephone,       // the visitor's telephone number
};

// The rows of a search as the grid shows them: texts, NULL as the empty text.
struct SearchResult
{
    SearchCase searchCase = SearchCase::None;
    QStringList headings;
    QStringList cells; // row after row, headings.size() cells each

    int columnCount() const { return int(headings.size()); }
    int rowCount() const { return headings.isEmpty() ? 0 : int(cells.size() / headings.size()); }
    QString cell(int row, int column) const { return cells.at(row * columnCount() + column); }
    QStringList row(int row) const { return cells.mid(row * columnCount(), columnCount()); }
};

// Finds stored visits: always inside the meeting-date range (both ends included), and only
// visits whose employee and that employee's department are both on record.
class VisitSearch
{
    Q_DECLARE_TR_FUNCTIONS(VisitSearch)
public:
    static constexpr int kColumnCount = 14;

    explicit VisitSearch(QSqlDatabase db);

    // A field counts as filled when it is not the empty text; a lone blank counts.
    static SearchCase caseFor(const SearchCriteria &criteria);
    // The grid's fourteen headings for a case (empty for None).
    static QStringList headings(SearchCase searchCase);

    // Runs the search. With SearchCase::None nothing is asked and the result has no headings.
    DbResult<SearchResult> run(const SearchCriteria &criteria) const;

private:
    QSqlDatabase m_db;
};

} // namespace kest
