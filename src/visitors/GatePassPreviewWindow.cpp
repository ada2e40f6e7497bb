/*
 * A top-level window that previews the pass on a high-resolution printer set to the pass's default
 * page. preview() stores the slip and asks the preview widget to repaint, and the widget's
 * paintRequested callback paints the stored slip through GatePassDocument. Buttons zoom, fit the
 * whole page, and close.
 */
#include "visitors/GatePassPreviewWindow.h"

#include "desk/Form.h"
#include "visitors/GatePassDocument.h"

#include <QHBoxLayout>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>

namespace kest {

GatePassPreviewWindow::GatePassPreviewWindow(QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution))
    , m_pages(nullptr)
{
    // The pass is previewed on the page it is saved on.
    m_printer->setPageLayout(GatePassDocument::defaultPageLayout());
    // Created after the page layout is set, so the first pages it lays out are already the pass's
    // size.
    m_pages = new QPrintPreviewWidget(m_printer.get(), this);
    setObjectName(QStringLiteral("frmGatePassPrint"));
    setWindowTitle(tr("Gate Pass"));
    m_pages->setObjectName(QStringLiteral("previewPages"));
    m_pages->fitInView();
    connect(m_pages, &QPrintPreviewWidget::paintRequested, this,
            [this](QPrinter *printer) { GatePassDocument(m_slip).paintOn(*printer); });

    auto *zoomIn = makeButton(this, QStringLiteral("cmdZoomIn"), tr("Zoom In"));
    auto *zoomOut = makeButton(this, QStringLiteral("cmdZoomOut"), tr("Zoom Out"));
    auto *fit = makeButton(this, QStringLiteral("cmdFitPage"), tr("Whole Page"));
    auto *close = makeButton(this, QStringLiteral("cmdClose"), tr("Close"));
    connect(zoomIn, &QPushButton::clicked, m_pages, [this] { m_pages->zoomIn(); });
    connect(zoomOut, &QPushButton::clicked, m_pages, [this] { m_pages->zoomOut(); });
    connect(fit, &QPushButton::clicked, m_pages, &QPrintPreviewWidget::fitInView);
    connect(close, &QPushButton::clicked, this, &QWidget::close);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(zoomIn);
    buttons->addWidget(zoomOut);
    buttons->addWidget(fit);
    buttons->addStretch(1);
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_pages, 1);
    layout->addLayout(buttons);
    resize(520, 720);
}

GatePassPreviewWindow::~GatePassPreviewWindow()
{
    // m_printer is a member and is destroyed before the QWidget base deletes its children, so the
    // child preview is deleted here while the printer still exists.
    delete m_pages; // before the printer it previews on
}

void GatePassPreviewWindow::preview(const GatePassSlip &slip)
{
    m_slip = slip;
    m_pages->updatePreview();
    // show, raise and activateWindow also bring an already open window to the front with the new
    // slip.
    show();
    raise();
    activateWindow();
}

} // namespace kest
