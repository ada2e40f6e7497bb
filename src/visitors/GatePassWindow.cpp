/*
 * Shows one issued visit at the reception desk as a dialog of read-only fields, hiding the main
 * window while it is up, with Print, Preview, Save as PDF and Back. showSlip() fills the fields
 * and keeps the slip and item quantity. print() and saveAsPdf() render that kept slip through
 * GatePassDocument and then record it through GatePassIssue, except for provisional passes.
 * print(), Back, Escape and the close button all end in leave(), which hides the preview and this
 * dialog and shows the main window again; print() then emits printDone and the others backChosen.
 */
#include "visitors/GatePassWindow.h"

#include "desk/DeskContext.h"
#include "desk/FileDialogs.h"
#include "desk/Form.h"
#include "desk/Logo.h"
#include "desk/Messenger.h"
#include "desk/Palette.h"
#include "desk/Titles.h"
#include "visitors/GatePassDocument.h"
#include "visitors/GatePassIssue.h"
#include "visitors/GatePassPreviewWindow.h"
#include "visitors/Photo.h"

#include <QCloseEvent>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>

namespace kest {

namespace {
// The message after a printed slip carries the title without the trailing blank.
QString titleSlipStored() { return titleVersionNoBlank(); }

QFrame *rule(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setStyleSheet(QStringLiteral("color: %1;").arg(palette::css(palette::kBorder)));
    return line;
}

QLabel *sectionLabel(QWidget *parent, const QString &text)
{
    QLabel *label = makeLabel(parent, text);
    label->setStyleSheet(
        QStringLiteral("color: %1; font-weight: 700;").arg(palette::css(palette::kTeal)));
    return label;
}
} // namespace

// The dialog has no parent widget; m_mainWindow is kept only so it can be hidden while the slip
// shows and shown again by leave().
GatePassWindow::GatePassWindow(DeskContext &ctx, QWidget *mainWindow)
    : QDialog(nullptr)
    , m_ctx(ctx)
    , m_mainWindow(mainWindow)
    , m_gatePass(makeLabel(this, QString(), nullptr, QStringLiteral("lblGatePass")))
    , m_cardNo(makeLabel(this, QString(), nullptr, QStringLiteral("lblvisitorcardno")))
    , m_picture(makeLabel(this, QString(), nullptr, QStringLiteral("Printpicture")))
    , m_firstName(addField(QStringLiteral("txtVisitorFirstName")))
    , m_middleName(addField(QStringLiteral("txtVisitorMiddleName")))
    , m_lastName(addField(QStringLiteral("txtVisitorLastName")))
    , m_company(addField(QStringLiteral("txtCompany")))
    , m_date(addField(QStringLiteral("txtDate")))
    , m_dept(addField(QStringLiteral("txtDept")))
    , m_employeeFirst(addField(QStringLiteral("txtEmpFirstName")))
    , m_employeeMiddle(addField(QStringLiteral("txtEmpMiddleName")))
    , m_employeeLast(addField(QStringLiteral("txtEmpLastName")))
    , m_timeIn(addField(QStringLiteral("txtTimeIn")))
    , m_items{addField(QStringLiteral("txtitem1")), addField(QStringLiteral("txtitem2")),
              addField(QStringLiteral("txtitem3"))}
    , m_print(makeButton(this, QStringLiteral("cmdPrint"), tr("Print")))
    , m_previewButton(makeButton(this, QStringLiteral("cmdPreview"), tr("Preview")))
    , m_savePdf(makeButton(this, QStringLiteral("cmdSavePdf"), tr("Save as PDF")))
    , m_back(makeButton(this, QStringLiteral("cmdBack"), tr("Back")))
{
    setObjectName(QStringLiteral("frmGatePass"));
    setWindowTitle(tr("Gate Pass Slip"));
    setMinimumWidth(780);
    setStyleSheet(QStringLiteral("QDialog#frmGatePass { background: white; }"));
    m_gatePass->setProperty("kestGatePass", true);
    m_cardNo->setStyleSheet(QStringLiteral("font-weight: 700;"));
    // The fixed size is what showSlip() fits the photo to; the box stays hidden until a slip with
    // a photo arrives.
    m_picture->setFixedSize(120, 150);
    m_picture->setAlignment(Qt::AlignCenter);
    m_picture->setStyleSheet(
        QStringLiteral("border: 1px solid %1; background: %2;")
            .arg(palette::css(palette::kBorder), palette::css(palette::kPhotoBack)));
    m_picture->hide();

    // One grid for the whole visit, so the columns of the three parts line up.
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(8);
    int row = 0;
    // section() puts a heading across all six columns and moves to the next row; field() does not
    // advance the row, so up to three fields share a row until ++row.
    const auto section = [&](const QString &title) {
        grid->addWidget(sectionLabel(this, title), row++, 0, 1, 6);
    };
    // Field column n puts its caption at grid column 2n and its edit at 2n + 1: field(2, ...) uses
    // columns 4 and 5, and a span of 5 runs Company or Department from column 1 to column 5.
    const auto field = [&](int column, const QString &caption, QLineEdit *edit, int span = 1) {
        grid->addWidget(makeLabel(this, caption, edit), row, column * 2);
        grid->addWidget(edit, row, column * 2 + 1, 1, span);
    };
    section(tr("Visitor"));
    field(0, tr("First Name"), m_firstName);
    field(1, tr("Middle Name"), m_middleName);
    field(2, tr("Last Name"), m_lastName);
    ++row;
    field(0, tr("Company"), m_company, 5);
    ++row;
    field(0, tr("Date"), m_date);
    field(1, tr("In Time"), m_timeIn);
    ++row;
    section(tr("To see"));
    field(0, tr("Emp First Name"), m_employeeFirst);
    field(1, tr("Emp Middle Name"), m_employeeMiddle);
    field(2, tr("Emp Last Name"), m_employeeLast);
    ++row;
    field(0, tr("Department"), m_dept, 5);
    ++row;
    section(tr("Items carried"));
    // Captions are read with at(), so kItemSlots must not exceed these three.
    const QStringList captions = {tr("Item 1"), tr("Item2"), tr("Item 3")};
    for (int slot = 0; slot < kItemSlots; ++slot)
        field(slot, captions.at(slot), m_items[slot]);
    // Only the edit columns stretch, so captions keep their natural width and the three edits in a
    // row share the rest equally.
    for (int column : {1, 3, 5})
        grid->setColumnStretch(column, 1);

    auto *details = new QVBoxLayout;
    details->addLayout(grid);
    auto *body = new QHBoxLayout;
    body->addLayout(details, 1);
    body->addWidget(m_picture, 0, Qt::AlignTop);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_print);
    buttons->addWidget(m_previewButton);
    buttons->addWidget(m_savePdf);
    buttons->addWidget(m_back);
    m_print->setDefault(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(22, 18, 22, 18);
    layout->setSpacing(10);
    layout->addWidget(buildHeader());
    layout->addWidget(rule(this));
    layout->addLayout(body);
    layout->addWidget(rule(this));
    layout->addWidget(buildSignatures());
    layout->addLayout(buttons);

    connect(m_print, &QPushButton::clicked, this, &GatePassWindow::print);
    connect(m_previewButton, &QPushButton::clicked, this, &GatePassWindow::preview);
    connect(m_savePdf, &QPushButton::clicked, this, &GatePassWindow::saveAsPdf);
    connect(m_back, &QPushButton::clicked, this, &GatePassWindow::back);
}

GatePassWindow::~GatePassWindow() = default;

// Every field is read-only: the dialog shows an issued visit and does not edit it.
QLineEdit *GatePassWindow::addField(const QString &name)
{
    QLineEdit *field = makeLineEdit(this, name);
    field->setReadOnly(true);
    return field;
}

QWidget *GatePassWindow::buildHeader()
{
    auto *header = new QWidget(this);
    auto *logo = makeLabel(header, QString(), nullptr, QStringLiteral("imgLogo"));
    logo->setPixmap(QPixmap::fromImage(logoImage(56)));
    auto *title = makeLabel(header, tr("Visitor Gate Pass"));
    title->setStyleSheet(QStringLiteral("color: %1; font-size: 16pt; font-weight: 700;")
                             .arg(palette::css(palette::kTeal)));
    auto *product = makeLabel(header, productName() + tr(" reception desk"));
    product->setStyleSheet(QStringLiteral("color: %1;").arg(palette::css(palette::kMuted)));
    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    titles->addWidget(title);
    titles->addWidget(product);

    auto *numbers = new QGridLayout;
    numbers->addWidget(makeLabel(header, tr("Visitor Gate Pass Number"), m_gatePass), 0, 0,
                       Qt::AlignRight);
    numbers->addWidget(m_gatePass, 0, 1);
    numbers->addWidget(makeLabel(header, tr("Visitor Card Number"), m_cardNo), 1, 0,
                       Qt::AlignRight);
    numbers->addWidget(m_cardNo, 1, 1);

    auto *layout = new QHBoxLayout(header);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(logo);
    layout->addLayout(titles);
    layout->addStretch(1);
    layout->addLayout(numbers);
    return header;
}

QWidget *GatePassWindow::buildSignatures()
{
    auto *area = new QWidget(this);
    auto *layout = new QGridLayout(area);
    layout->setContentsMargins(0, 24, 0, 0);
    layout->setHorizontalSpacing(60);
    const QStringList captions = {tr("Employee Signature"), tr("Visitor Signature")};
    for (int column = 0; column < 2; ++column) {
        auto *line = new QFrame(area);
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Plain);
        line->setMinimumWidth(180);
        layout->addWidget(line, 0, column);
        layout->addWidget(makeLabel(area, captions.at(column)), 1, column, Qt::AlignHCenter);
    }
    auto *credit = makeLabel(area,
                             tr("Issued at the reception desk with ") + productName()
                                 + tr(" ver. %1").arg(kVersion));
    credit->setStyleSheet(
        QStringLiteral("color: %1; font-size: 8pt;").arg(palette::css(palette::kFaint)));
    layout->addWidget(credit, 2, 0, 1, 2, Qt::AlignHCenter);
    return area;
}

// Stores the slip and item quantity for print() and saveAsPdf(), then fills each field; the pass
// number shown is the provisional one when set.
void GatePassWindow::showSlip(const GatePassSlip &slip, std::optional<int> itemQuantity)
{
    m_slip = slip;
    m_itemQuantity = itemQuantity;
    m_gatePass->setText(slip.passNumberText());
    m_cardNo->setText(slip.visitorCardNumber);
    m_firstName->setText(slip.visitorFirstName);
    m_middleName->setText(slip.visitorMiddleName);
    m_lastName->setText(slip.visitorLastName);
    m_company->setText(slip.company);
    m_date->setText(slip.date);
    m_dept->setText(slip.department);
    m_employeeFirst->setText(slip.employeeFirstName);
    m_employeeMiddle->setText(slip.employeeMiddleName);
    m_employeeLast->setText(slip.employeeLastName);
    m_timeIn->setText(slip.timeIn);
    // Slots past the end of slip.items are cleared, so a slip with one item empties items 2 and 3
    // left over from a previous slip.
    for (int slot = 0; slot < kItemSlots; ++slot)
        m_items[slot]->setText(slot < slip.items.size() ? slip.items.at(slot) : QString());
    if (slip.photo.isNull()) {
        m_picture->clear();
        m_picture->hide();
    } else {
        m_picture->setPixmap(QPixmap::fromImage(photoForBox(slip.photo, m_picture->size())));
        m_picture->show();
    }
    // Brings the dialog forward with focus on Print, then hides the main window so only the slip
    // remains.
    show();
    raise();
    activateWindow();
    m_print->setFocus();
    if (m_mainWindow)
        m_mainWindow->hide();
}

// Prints to m_printer when set, otherwise to a fresh high-resolution QPrinter with its default
// settings and no print dialog. A failed print shows and records nothing, yet the slip still
// leaves and printDone is emitted.
void GatePassWindow::print()
{
    bool printed = false;
    if (m_printer) {
        printed = GatePassDocument(m_slip).paintOn(*m_printer);
    } else {
        QPrinter printer(QPrinter::HighResolution);
        printed = GatePassDocument(m_slip).paintOn(printer);
    }
    // A provisional pass is not recorded through GatePassIssue here; only this message is shown.
    if (printed && m_slip.isProvisional()) {
        // Kept in the desk's journal: the server hears of it, items and all, once it answers.
        m_ctx.messenger.message(tr("Provisional pass %1 kept on this desk; it is sent when the "
                                   "database server answers again.")
                                    .arg(m_slip.provisionalNumber),
                                titleSlipStored(), MessageIcon::Information);
    } else if (printed) {
        // Records the printed pass with the quantity given to showSlip(); a failure shows its
        // error under the application title.
        const DbStatus recorded = GatePassIssue(m_ctx.db, m_ctx.clock, m_ctx.session)
                                      .recordPrinted(m_slip, m_itemQuantity);
        if (!recorded.ok())
            m_ctx.messenger.message(recorded.error.text(), titleApp(), MessageIcon::Critical);
        else
            m_ctx.messenger.message(tr("Visitor Information Inserted"), titleSlipStored(),
                                    MessageIcon::Information);
    }
    leave();
    Q_EMIT printDone();
}

// Made on first use and then reused; it has no parent, is owned here, and each call replaces what
// it showed with the current slip.
void GatePassWindow::preview()
{
    if (!m_preview)
        m_preview = std::make_unique<GatePassPreviewWindow>();
    m_preview->preview(m_slip);
}

void GatePassWindow::saveAsPdf()
{
    // The suggestion uses the shown number, so pass 1234 suggests gatepass-1234.pdf and a
    // provisional pass gets its provisional number.
    const QString suggested = QStringLiteral("gatepass-%1.pdf").arg(m_slip.passNumberText());
    // m_choosePdfPath, when set, picks the path instead of the file dialog; either way an empty
    // result means cancelled and nothing happens.
    QString path = m_choosePdfPath
        ? m_choosePdfPath(suggested)
        : FileDialogs::saveFileName(this, tr("Save Gate Pass as PDF"),
                                    QDir::home().filePath(suggested), tr("PDF files (*.pdf)"));
    if (path.isEmpty())
        return;
    // "pass" becomes "pass.pdf", while "pass.PDF" is kept because the check ignores case.
    if (!path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        path += QLatin1String(".pdf");
    // A failed write only warns and records nothing. Unlike print(), saving never leaves the slip,
    // so the desk can still print afterwards.
    if (!GatePassDocument(m_slip).writePdf(path)) {
        m_ctx.messenger.message(
            tr("The gate pass could not be saved as %1.").arg(QDir::toNativeSeparators(path)),
            titleVersion(), MessageIcon::Warning);
        return;
    }
    if (m_slip.isProvisional())
        return; // no server to record it on
    if (const DbStatus recorded =
            GatePassIssue(m_ctx.db, m_ctx.clock, m_ctx.session).recordSavedAsPdf(m_slip);
        !recorded.ok())
        m_ctx.messenger.message(recorded.error.text(), titleApp(), MessageIcon::Critical);
}

// Hides the preview too, so it does not stay on screen after the slip.
void GatePassWindow::leave()
{
    if (m_preview)
        m_preview->hide();
    hide();
    if (m_mainWindow)
        m_mainWindow->show();
}

void GatePassWindow::back()
{
    leave();
    Q_EMIT backChosen();
}

// Escape goes through back() instead of QDialog's own reject(), so the main window returns and
// backChosen is emitted.
void GatePassWindow::reject() { back(); }

// Ignoring the event keeps the dialog from closing; back() hides it, ready for the next
// showSlip().
void GatePassWindow::closeEvent(QCloseEvent *event)
{
    event->ignore();
    back();
}

} // namespace kest
