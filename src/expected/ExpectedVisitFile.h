#pragma once

#include "data/Sql.h"
#include "expected/ExpectedVisit.h"

#include <QCoreApplication>
#include <QDate>
#include <QList>
#include <QString>

namespace kest {

class ExpectedVisitStore;

// A file of announced visits: comma-separated values (a semicolon where the header row holds
// semicolons and no comma, as spreadsheets of some countries save them), UTF-8, a header row
// naming the columns in any order, fields in double quotes where they hold the separator, a
// quote (doubled) or a line break. Columns (names ignore letter case and blanks):
//   first_name, last_name, host, purpose, date           (needed)
//   middle_name, company, telephone, email, from, until, items, note   (optional)
// "host" is the employee's id; "date" is yyyy-mm-dd or day first (dd-mm-yyyy, dd/mm/yyyy);
// "from" and "until" are hh:mm or hh:mm:ss.
class ExpectedVisitFile
{
    Q_DECLARE_TR_FUNCTIONS(ExpectedVisitFile)
public:
    // A line that makes a visit, by the number of the line it starts on (the header is line 1).
    struct Line
    {
        int line = 0;
        ExpectedVisit visit;
    };
    // What is wrong with a line, in words for the desk. Line 0: the file as a whole.
    struct Problem
    {
        int line = 0;
        QString reason;
    };
    struct Reading
    {
        QList<Line> good;
        QList<Problem> problems;
        bool clean() const { return problems.isEmpty(); }
    };

    // Reads the file's text and checks every line as an announcement made `today` (the host
    // among the store's employees). Nothing is stored.
    static DbResult<Reading> read(const QByteArray &content, const ExpectedVisitStore &store,
                                  const QDate &today);

    // The reason a check gives, as a line's problem says it.
    static QString reasonFor(ExpectedCheck check);
};

} // namespace kest
