#pragma once

#include "reports/Report.h"

#include <QWidget>
#include <memory>

class QLabel;
class QPrintPreviewWidget;
class QPrinter;
class QPushButton;

namespace kest {

class Messenger;

// A report in a window of its own beside the main window, which stays usable: the pages as
// they will print, with zoom and page by page, "Print..." through the system's print dialog,
// "Save as PDF..." and "Export CSV..." (the rows shown, under their headings). Each Print of a
// report panel opens another; the window goes away when closed. Its objectName is the layout's
// name (VisitorWiseReport ...).
class ReportWindow : public QWidget
{
    Q_OBJECT
public:
    ReportWindow(Report report, Messenger &messenger, QWidget *parent = nullptr);
    ~ReportWindow() override;

    const Report &report() const { return m_report; }
    QPrintPreviewWidget *pages() const { return m_pages; }
    QPrinter *printer() const { return m_printer.get(); }

    // Writes the report as a PDF on the page previewed; false (after a message) when it
    // cannot be written.
    bool savePdf(const QString &path);
    // Writes the headings and the rows as CSV; false (after a message) when it cannot.
    bool exportCsv(const QString &path);

private:
    void askAndPrint();
    void askAndSavePdf();
    void askAndExportCsv();
    void showPageNumber();
    QString suggestedPath(const QString &extension) const;

    Report m_report;
    Messenger &m_messenger;
    std::unique_ptr<QPrinter> m_printer;
    QPrintPreviewWidget *m_pages;
    QLabel *m_pageNumber;
};

} // namespace kest
