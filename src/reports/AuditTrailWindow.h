#pragma once

#include "audit/AuditFilter.h"
#include "reports/ReportWindow.h"

#include <QPointer>
#include <QWidget>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace kest {

struct DeskContext;

// "Audit Trail": the entries of the audit trail, filtered by days, user, action and pass
// number; "Report..." shows the entries listed in a report window (print, PDF, CSV); "Verify"
// walks the whole chain and says whether it is intact or which entry was changed, removed or
// inserted. A window of its own beside the main window; it goes away when closed.
class AuditTrailWindow : public QWidget
{
    Q_OBJECT
public:
    explicit AuditTrailWindow(DeskContext &ctx, QWidget *parent = nullptr);

    // Reads the entries anew and lists those the filters let through.
    void showEntries();
    // Walks the chain and tells the user what it found.
    void verify();
    // The entries listed, in a report window; none (after a message) when nothing is listed.
    ReportWindow *openReport();

    AuditFilter filter() const;
    const QList<AuditEntry> &shown() const { return m_shown; }
    QTableWidget *grid() const { return m_grid; }
    ReportWindow *lastReportWindow() const { return m_lastReport; }

private:
    DeskContext &m_ctx;
    QDateEdit *m_from;
    QDateEdit *m_to;
    QLineEdit *m_user;
    QComboBox *m_action;
    QLineEdit *m_passNumber;
    QTableWidget *m_grid;
    QLabel *m_count;
    QList<AuditEntry> m_shown;
    QPointer<ReportWindow> m_lastReport;
};

// Opens the window and lists the entries.
AuditTrailWindow *openAuditTrail(DeskContext &ctx, QWidget *parent);

} // namespace kest
