/*
 * Builds a window that looks like the printed gate pass, styled only through kPassStyle, which
 * matches object names and dynamic properties. The constructor stacks the header, date strip,
 * field grid and signature lines on a white paper frame, and keeps pointers to the labels that
 * fill() later sets from a slip. fill() also keeps a copy of the slip. printTo() and saveAsPdf()
 * render that copy through GatePassDocument rather than the widgets, so they output the slip last
 * filled, or a default-constructed one if fill() was never called.
 */
#include "visitors/GatePassPrintWindow.h"

#include "app/Logo.h"
#include "visitors/GatePassDocument.h"
#include "visitors/GatePassTexts.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPrinter>
#include <QVBoxLayout>

namespace kest {

namespace {

// The window looks like the printed pass: white paper, teal heading, ruled fields.
const char *const kPassStyle =
    "#frmGatePassPrint { background: #eef1f3; }"
    "#passPaper { background: white; border: 2px solid #1f6f8b; border-radius: 10px; }"
    "#lblPassTitle { color: #154a63; font-size: 22pt; font-weight: 700; }"
    "#lblNotTransferable { color: #a83228; font-size: 11pt; font-weight: 700; font-style: italic; }"
    "#passNumberBox { background: #cfe8f7; border-radius: 6px; }"
    "#passNumberBox QLabel { background: transparent; }"
    "#lblGatePass { font-size: 22pt; font-weight: 700; }"
    "#passRule { border-top: 3px solid #154a63; border-bottom: 2px solid #f2b134; }"
    "#passStrip { background: #eef5f9; border: 1px solid #c9d8e1; border-radius: 6px; }"
    "#passStrip QLabel { background: transparent; }"
    "QLabel[passCaption=\"true\"] { color: #4a5d68; padding: 4px 0px 0px 0px; }"
    "QLabel[passValue=\"true\"] { color: #1b262c; font-weight: 700; font-size: 11pt;"
    "  padding: 2px 0px 3px 0px; border: none; border-bottom: 1px solid #8fa0ab; }"
    "QLabel[passStripValue=\"true\"] { color: #1b262c; font-weight: 700; font-size: 11pt;"
    "  padding: 0px; }"
    "QLabel[passBlank=\"true\"] { border-bottom: 1px dotted #8fa0ab; }"
    "QLabel[passSignLine=\"true\"] { border-top: 1px solid #1b262c; padding-top: 3px;"
    "  color: #4a5d68; }"
    "#lblReturnAtGate { background: #fdf1d6; border: 1px solid #f2b134; border-radius: 6px;"
    "  color: #154a63; font-weight: 700; font-size: 11pt; padding: 6px; }"
    "#lblPassCredit { color: #4a5d68; font-size: 8pt; }"
    "#imgVisitorPhoto { border: 1px solid #8fa0ab; }";

// Makes a caption label: the passCaption property selects its muted style, and an indent of zero
// keeps its text flush with the column's left edge.
QLabel *caption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setProperty("passCaption", true);
    label->setIndent(0);
    return label;
}

} // namespace

GatePassPrintWindow::GatePassPrintWindow(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmGatePassPrint"));
    setWindowTitle(QStringLiteral("Gate Pass"));
    setStyleSheet(QString::fromLatin1(kPassStyle));

    auto *paper = new QFrame(this);
    paper->setObjectName(QStringLiteral("passPaper"));
    auto *rule = new QFrame(paper);
    rule->setObjectName(QStringLiteral("passRule"));
    // Five pixels is the 3 px teal top border plus the 2 px gold bottom border of the passRule
    // style, so the frame shows as a double rule with nothing between them.
    rule->setFixedHeight(5);

    auto *returnNote = new QLabel(gatepass::kReturnAtGate, paper);
    returnNote->setObjectName(QStringLiteral("lblReturnAtGate"));
    returnNote->setAlignment(Qt::AlignCenter);
    auto *credit = new QLabel(gatepass::kCredit, paper);
    credit->setObjectName(QStringLiteral("lblPassCredit"));
    credit->setAlignment(Qt::AlignCenter);

    // Top to bottom: header, rule, strip, fields, then a stretch that takes any spare height so
    // the signatures, return note and credit stay at the foot of the paper.
    auto *layout = new QVBoxLayout(paper);
    layout->setContentsMargins(20, 18, 20, 14);
    layout->setSpacing(12);
    layout->addWidget(buildHeader());
    layout->addWidget(rule);
    layout->addWidget(buildStrip());
    layout->addWidget(buildFields());
    layout->addStretch(1);
    layout->addWidget(buildSignatures());
    layout->addWidget(returnNote);
    layout->addWidget(credit);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 16, 16, 16);
    outer->addWidget(paper);
    paper->setMinimumWidth(540);
}

// Logo on the left, title and stamp centred vertically between two stretches, and the number box
// on the right; stretch factor 1 gives the titles column all spare width, which pushes the box to
// the edge.
QWidget *GatePassPrintWindow::buildHeader()
{
    auto *header = new QWidget(this);
    auto *logo = new QLabel(header);
    logo->setObjectName(QStringLiteral("imgPassLogo"));
    logo->setPixmap(QPixmap::fromImage(logoImage(64)));
    auto *title = new QLabel(gatepass::kTitle, header);
    title->setObjectName(QStringLiteral("lblPassTitle"));
    auto *stamp = new QLabel(gatepass::kNotTransferable, header);
    stamp->setObjectName(QStringLiteral("lblNotTransferable"));

    auto *numberBox = new QFrame(header);
    numberBox->setObjectName(QStringLiteral("passNumberBox"));
    m_passNumber = new QLabel(numberBox);
    m_passNumber->setObjectName(QStringLiteral("lblGatePass"));
    m_passNumber->setAlignment(Qt::AlignCenter);
    auto *numberCaption = caption(gatepass::kPassNo, numberBox);
    numberCaption->setAlignment(Qt::AlignCenter);
    auto *numberLayout = new QVBoxLayout(numberBox);
    numberLayout->setContentsMargins(14, 6, 14, 6);
    numberLayout->setSpacing(0);
    numberLayout->addWidget(numberCaption);
    numberLayout->addWidget(m_passNumber);

    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    titles->addStretch(1);
    titles->addWidget(title);
    titles->addWidget(stamp);
    titles->addStretch(1);
    auto *layout = new QHBoxLayout(header);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    layout->addWidget(logo);
    layout->addLayout(titles, 1);
    layout->addWidget(numberBox);
    return header;
}

// Lays date, time in, time out and card number out as four equally stretched columns of a two-row
// grid, with captions in row 0 and values in row 1, in the order of the cells array.
QWidget *GatePassPrintWindow::buildStrip()
{
    auto *strip = new QFrame(this);
    strip->setObjectName(QStringLiteral("passStrip"));
    m_date = new QLabel(strip);
    m_date->setObjectName(QStringLiteral("lbldat"));
    m_timeIn = new QLabel(strip);
    m_timeIn->setObjectName(QStringLiteral("txtTimeIn"));
    // Time out is written in by hand at the gate.
    auto *timeOut = new QLabel(strip);
    // Not a member, so fill() never writes it; the dotted passBlank rule and the minimum height
    // give the handwritten time a visible line.
    timeOut->setProperty("passBlank", true);
    timeOut->setMinimumHeight(22);
    m_cardNumber = new QLabel(strip);
    m_cardNumber->setObjectName(QStringLiteral("lblvisitorcardno"));

    auto *grid = new QGridLayout(strip);
    grid->setContentsMargins(12, 8, 12, 8);
    grid->setHorizontalSpacing(18);
    grid->setVerticalSpacing(2);
    const std::pair<QString, QLabel *> cells[] = {
        {gatepass::kDate, m_date},
        {gatepass::kTimeIn, m_timeIn},
        {gatepass::kTimeOut, timeOut},
        {gatepass::kCardNo, m_cardNumber},
    };
    int column = 0;
    for (const auto &cell : cells) {
        cell.second->setProperty("passStripValue", true);
        grid->addWidget(caption(cell.first, strip), 0, column);
        grid->addWidget(cell.second, 1, column);
        grid->setColumnStretch(column, 1);
        ++column;
    }
    return strip;
}

// Makes a field value: passValue draws it bold over a solid bottom rule, word wrap lets a long
// value continue onto further lines, and the minimum height keeps an empty field tall enough to
// show its rule.
QLabel *GatePassPrintWindow::value(const QString &name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setProperty("passValue", true);
    // The text starts where its rule starts.
    label->setIndent(0);
    label->setWordWrap(true);
    label->setMinimumHeight(24);
    return label;
}

// Caption in column 0, field in column 1. An empty caption leaves column 0 blank, which is how
// item lines after the first share the single Items Carried caption; top alignment keeps the
// caption beside the first line of a wrapped value.
void GatePassPrintWindow::addRow(QGridLayout *grid, int row, const QString &text, QWidget *field)
{
    if (!text.isEmpty())
        grid->addWidget(caption(text, field->parentWidget()), row, 0, Qt::AlignTop);
    grid->addWidget(field, row, 1);
}

// Rows 0 to 4 hold the five visit fields and rows from 5 on the item lines; the photo spans rows 0
// to 4 in column 2, and only column 1 stretches.
QWidget *GatePassPrintWindow::buildFields()
{
    auto *fields = new QWidget(this);
    m_visitorName = value(QStringLiteral("txtvisname"), fields);
    m_company = value(QStringLiteral("txtcompany"), fields);
    m_employeeName = value(QStringLiteral("txtempnam"), fields);
    m_department = value(QStringLiteral("txtdept"), fields);
    m_purpose = value(QStringLiteral("txtpurpose"), fields);

    auto *grid = new QGridLayout(fields);
    grid->setContentsMargins(0, 4, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(8);
    grid->setColumnStretch(1, 1);
    const std::pair<QString, QLabel *> rows[] = {
        {gatepass::kVisitorName, m_visitorName}, {gatepass::kCompany, m_company},
        {gatepass::kToSee, m_employeeName},      {gatepass::kDepartment, m_department},
        {gatepass::kPurpose, m_purpose},
    };
    int row = 0;
    for (const auto &entry : rows)
        addRow(grid, row++, entry.first, entry.second);
    // Each item line is its own widget holding a number caption ("1.", "2.", ...) and the value;
    // m_items has three slots, so kItemLines must not exceed three.
    for (int i = 0; i < gatepass::kItemLines; ++i) {
        auto *line = new QWidget(fields);
        m_items[i] = value(QStringLiteral("txtitem%1").arg(i + 1), line);
        auto *lineLayout = new QHBoxLayout(line);
        lineLayout->setContentsMargins(0, 0, 0, 0);
        lineLayout->setSpacing(6);
        lineLayout->addWidget(caption(QStringLiteral("%1.").arg(i + 1), line), 0, Qt::AlignTop);
        lineLayout->addWidget(m_items[i], 1);
        // Only line i == 0 gets the Items Carried caption; after the five fields, item i lands on
        // row 5 + i.
        addRow(grid, row++, i == 0 ? gatepass::kItems : QString(), line);
    }

    m_photo = new QLabel(fields);
    m_photo->setObjectName(QStringLiteral("imgVisitorPhoto"));
    // A fixed 3:4 portrait frame whose size fill() reads for the crop, so the size is right even
    // before the window is shown.
    m_photo->setFixedSize(108, 144);
    m_photo->hide();
    grid->addWidget(m_photo, 0, 2, 5, 1, Qt::AlignTop | Qt::AlignRight);
    return fields;
}

QWidget *GatePassPrintWindow::buildSignatures()
{
    auto *signatures = new QWidget(this);
    auto *layout = new QHBoxLayout(signatures);
    layout->setContentsMargins(0, 36, 0, 0);
    layout->setSpacing(40);
    for (const QString &text : {gatepass::kOfficialSignature, gatepass::kReceptionist}) {
        auto *line = new QLabel(text, signatures);
        line->setProperty("passSignLine", true);
        line->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        layout->addWidget(line, 1);
    }
    return signatures;
}

// Keeps the slip for printTo() and saveAsPdf() and copies its parts into the labels; a later call
// replaces everything, clearing the photo when the new slip has none.
void GatePassPrintWindow::fill(const GatePassSlip &slip)
{
    m_slip = slip;
    m_passNumber->setText(QString::number(slip.gatePassNumber));
    m_date->setText(slip.date);
    m_timeIn->setText(slip.timeIn);
    m_cardNumber->setText(slip.visitorCardNumber);
    m_visitorName->setText(slip.visitorName());
    m_company->setText(slip.company);
    m_employeeName->setText(slip.employeeName());
    m_department->setText(slip.department);
    m_purpose->setText(slip.purpose);
    for (int i = 0; i < gatepass::kItemLines; ++i)
        m_items[i]->setText(slip.items.value(i));
    if (slip.photo.isNull()) {
        m_photo->clear();
        m_photo->hide();
    } else {
        // Cropped to the frame's portrait shape, as on the printed pass.
        const QSize frame = m_photo->size();
        // Scaling by expanding covers the whole frame and the centred crop cuts the overflow: a
        // 300 x 300 photo becomes 144 x 144, and the 108 x 144 crop drops 18 px from each side.
        const QImage scaled =
            slip.photo.scaled(frame, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        QRect crop(QPoint(0, 0), frame);
        crop.moveCenter(scaled.rect().center());
        m_photo->setPixmap(QPixmap::fromImage(scaled.copy(crop)));
        m_photo->show();
    }
}

// Paints onto one page; when begin() fails nothing is painted and false is returned, otherwise the
// result is what end() reports.
bool GatePassPrintWindow::printTo(QPrinter &printer) const
{
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    // The painter starts at the printable area's corner unless the printer prints the full page.
    const QRectF paintRect = printer.pageLayout().paintRectPixels(printer.resolution());
    const QRectF page = printer.fullPage() ? paintRect : QRectF(QPointF(0, 0), paintRect.size());
    GatePassDocument(m_slip).paint(painter, page);
    return painter.end();
}

// Writes the stored slip straight to a PDF file; the result is writePdf()'s.
bool GatePassPrintWindow::saveAsPdf(const QString &path) const
{
    return GatePassDocument(m_slip).writePdf(path);
}

} // namespace kest
