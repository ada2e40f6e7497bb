/*
 * Shows one staged report in a top-level window of its own, with a QPrintPreviewWidget that lays
 * out pages on the window's own QPrinter, and Print, PDF and CSV output of the same report.
 * Whenever the preview asks for pages, a fresh ReportDocument of m_report paints them, so the
 * preview, the print and the PDF all draw from the one stored report. The printer is owned by the
 * window and must outlive the preview, which the destructor deletes first. When printing or
 * writing fails, a critical message goes through the messenger, and savePdf and exportCsv also
 * return false.
 */
#include "reports/ReportWindow.h"

#include "data/Logging.h"
#include "desk/FileDialogs.h"
#include "desk/Form.h"
#include "desk/Messenger.h"
#include "desk/Titles.h"
#include "reports/ReportDocument.h"
#include "search/CsvExport.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QSaveFile>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace kest {

ReportWindow::ReportWindow(Report report, Messenger &messenger, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_report(std::move(report))
    , m_messenger(messenger)
    , m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution))
    , m_pages(nullptr)
    , m_pageNumber(new QLabel(this))
{
    // Closing the window, by its Close button or the title bar, deletes it, so anything that keeps
    // a pointer to it must be able to see it go, as the panel's QPointer does.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(m_report.layoutName());
    setWindowTitle(m_report.title());
    m_printer->setPageLayout(ReportDocument::defaultPageLayout());
    m_printer->setDocName(m_report.title());
    // The preview is built only after the printer has its page layout and document name, because
    // the preview lays its pages out on that printer.
    m_pages = new QPrintPreviewWidget(m_printer.get(), this);
    m_pages->setObjectName(QStringLiteral("previewPages"));
    m_pages->setViewMode(QPrintPreviewWidget::SinglePageView);
    // The preview hands over the printer to paint on, and a new ReportDocument of the stored
    // report paints every page each time.
    connect(m_pages, &QPrintPreviewWidget::paintRequested, this,
            [this](QPrinter *printer) { ReportDocument(m_report).paintOn(*printer); });
    // This keeps the page label in step whenever the pages are laid out again, for instance after
    // the print dialog changes the paper.
    connect(m_pages, &QPrintPreviewWidget::previewChanged, this, &ReportWindow::showPageNumber);
    m_pageNumber->setObjectName(QStringLiteral("lblPageNumber"));

    auto *zoomIn = makeButton(this, QStringLiteral("cmdZoomIn"), tr("Zoom In"));
    auto *zoomOut = makeButton(this, QStringLiteral("cmdZoomOut"), tr("Zoom Out"));
    auto *fit = makeButton(this, QStringLiteral("cmdFitPage"), tr("Whole Page"));
    auto *first = makeButton(this, QStringLiteral("cmdFirstPage"), tr("First"));
    auto *previous = makeButton(this, QStringLiteral("cmdPreviousPage"), tr("Previous"));
    auto *next = makeButton(this, QStringLiteral("cmdNextPage"), tr("Next"));
    auto *last = makeButton(this, QStringLiteral("cmdLastPage"), tr("Last"));
    auto *print = makeButton(this, QStringLiteral("cmdPrint"), tr("Print..."));
    auto *pdf = makeButton(this, QStringLiteral("cmdSavePdf"), tr("Save as PDF..."));
    auto *csv = makeButton(this, QStringLiteral("cmdExportCsv"), tr("Export CSV..."));
    auto *close = makeButton(this, QStringLiteral("cmdClose"), tr("Close"));
    connect(zoomIn, &QPushButton::clicked, m_pages, [this] { m_pages->zoomIn(); });
    connect(zoomOut, &QPushButton::clicked, m_pages, [this] { m_pages->zoomOut(); });
    connect(fit, &QPushButton::clicked, m_pages, &QPrintPreviewWidget::fitInView);
    // Each page button is given a rule from (current page, page count) to the page to show, and
    // the rule keeps to the range: Next on page 5 of 5 stays on 5, and Previous on page 1 stays on
    // 1.
    const auto turnTo = [this](auto page) {
        return [this, page] {
            m_pages->setCurrentPage(page(m_pages->currentPage(), m_pages->pageCount()));
            showPageNumber();
        };
    };
    connect(first, &QPushButton::clicked, this, turnTo([](int, int) { return 1; }));
    connect(previous, &QPushButton::clicked, this,
            turnTo([](int page, int) { return std::max(1, page - 1); }));
    connect(next, &QPushButton::clicked, this,
            turnTo([](int page, int pages) { return std::min(pages, page + 1); }));
    connect(last, &QPushButton::clicked, this, turnTo([](int, int pages) { return pages; }));
    connect(print, &QPushButton::clicked, this, &ReportWindow::askAndPrint);
    connect(pdf, &QPushButton::clicked, this, &ReportWindow::askAndSavePdf);
    connect(csv, &QPushButton::clicked, this, &ReportWindow::askAndExportCsv);
    connect(close, &QPushButton::clicked, this, &QWidget::close);

    auto *tools = new QHBoxLayout;
    for (QWidget *button : {zoomIn, zoomOut, fit})
        tools->addWidget(button);
    tools->addSpacing(16);
    for (QWidget *button : {first, previous})
        tools->addWidget(button);
    tools->addWidget(m_pageNumber);
    for (QWidget *button : {next, last})
        tools->addWidget(button);
    tools->addStretch(1);
    for (QWidget *button : {print, pdf, csv, close})
        tools->addWidget(button);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(tools);
    layout->addWidget(m_pages, 1);
    resize(1000, 720);
    // The pages are laid out now, so the window opens on them.
    m_pages->updatePreview();
    m_pages->fitInView();
}

ReportWindow::~ReportWindow()
{
    delete m_pages; // before the printer it previews on
}

void ReportWindow::showPageNumber()
{
    // The label shows the current page out of the page count, both taken from the preview.
    m_pageNumber->setText(reporttext::pageOf(m_pages->currentPage(), m_pages->pageCount()));
}

QString ReportWindow::suggestedPath(const QString &extension) const
{
    // The suggestion is the Documents folder plus the layout's name, for example
    // VisitorWiseReport.pdf.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QDir(folder).filePath(m_report.layoutName() + extension);
}

void ReportWindow::askAndPrint()
{
    // The dialog sets up m_printer itself, so the printer and paper chosen here also apply to the
    // preview and to later PDF saves.
    QPrintDialog dialog(m_printer.get(), this);
    dialog.setWindowTitle(tr("Print %1").arg(m_report.title()));
    if (dialog.exec() != QDialog::Accepted)
        return;
    // A zero from paintOn is taken to mean nothing was printed.
    if (ReportDocument(m_report).paintOn(*m_printer) == 0) {
        m_messenger.message(tr("The report could not be printed."), titleVersion(),
                            MessageIcon::Critical);
    }
    // The dialog may have changed the paper or its orientation.
    m_pages->updatePreview();
}

void ReportWindow::askAndSavePdf()
{
    const QString path = FileDialogs::saveFileName(
        this, tr("Save as PDF"), suggestedPath(QStringLiteral(".pdf")), tr("PDF files (*.pdf)"));
    if (!path.isEmpty())
        savePdf(path);
}

bool ReportWindow::savePdf(const QString &path)
{
    // The PDF uses the printer's current page layout, so it matches the pages previewed.
    if (ReportDocument(m_report).writePdf(path, m_printer->pageLayout()))
        return true;
    qCWarning(lcPrint).noquote() << "could not write" << path;
    m_messenger.message(tr("The file %1 could not be written.").arg(QDir::toNativeSeparators(path)),
                        titleVersion(), MessageIcon::Critical);
    return false;
}

void ReportWindow::askAndExportCsv()
{
    const QString path =
        FileDialogs::saveFileName(this, tr("Export CSV"), suggestedPath(QStringLiteral(".csv")),
                                  tr("CSV files (*.csv);;All files (*)"));
    if (!path.isEmpty())
        exportCsv(path);
}

bool ReportWindow::exportCsv(const QString &path)
{
    // QSaveFile writes to a temporary file and replaces the file at path only on commit, so a
    // failed export leaves any earlier file as it was.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        CsvWriter csv(file);
        // The report's warning, when it has one, goes on a line of its own above the headings.
        if (!m_report.warning.isEmpty()) {
            csv.field(m_report.warning);
            csv.endLine();
        }
        for (const QString &heading : m_report.headings())
            csv.field(heading);
        csv.endLine();
        for (const QStringList &row : std::as_const(m_report.rows)) {
            for (const QString &cell : row)
                csv.field(cell);
            csv.endLine();
        }
        // finish() writes the last buffered piece, and both it and commit must succeed; a failed
        // open also drops through to the message, with the file's error text.
        if (csv.finish() && file.commit())
            return true;
    }
    m_messenger.message(tr("The file %1 could not be written.\n%2")
                            .arg(QDir::toNativeSeparators(path), file.errorString()),
                        titleVersion(), MessageIcon::Critical);
    return false;
}

} // namespace kest
