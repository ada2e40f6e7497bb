#pragma once

#include "reports/Report.h"

#include <QList>
#include <QString>

namespace kest {

// How a column read back from a report's statement is printed.
enum class Cell {
    Text,
    Date, // mm/dd/yyyy
    Time, // HH:MM:SS, empty when not recorded
    Number,
    TwoTexts, // two columns side by side in one cell: first and last name
};

// Everything that makes one report, declared once: the name of its window, what it prints at
// the top, the table its Print stages its rows in and the statements that stage them and read
// them back, and how each column read back is printed.
struct ReportDeclaration
{
    ReportLayout layout;
    // The report window's objectName.
    QString name;
    // Untranslated: Report::title() and Report::headings() translate them.
    const char *title;
    QList<const char *> headings;
    // Empty for a report read straight from the visits or the open passes.
    QString stagingTable;
    QString stage;
    QString read;
    QList<Cell> cells;
    // A rule under the captions at the top of the first page.
    bool ruleUnderCaptions = false;
};

// The declaration of a layout.
const ReportDeclaration &declarationOf(ReportLayout layout);

} // namespace kest
