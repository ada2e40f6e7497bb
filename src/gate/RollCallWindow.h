#pragma once

class QWidget;

namespace kest {

struct DeskContext;
class ReportWindow;

// "Roll Call": who is on site now, made at once from the open passes and shown in a report
// window beside the main window (print, save as PDF, export CSV). While no database server
// answers, from the desk's last copy with its own provisional passes, saying so on every copy.
// None, after a message, when the passes cannot be read.
ReportWindow *openRollCall(DeskContext &ctx, QWidget *parent);

// "Items Not Returned": the gate's exceptions list, the same way.
ReportWindow *openItemsNotReturned(DeskContext &ctx, QWidget *parent);

} // namespace kest
