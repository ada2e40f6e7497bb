/*
 * Supplies the shared body of the report panels: caption-and-field rows in a two-column grid, a
 * Print, Refresh and Exit row, and the handling of a printed report. Print takes the result of
 * stage() and, when it holds neither a database error nor a failed input check, opens a
 * ReportWindow beside the main window. Refresh empties this layout's staging table, then calls
 * resetFields(). The combo-box helpers refill or empty a box with its signals blocked.
 */
#include "reports/ReportPanel.h"

#include "data/Logging.h"
#include "desk/DeskContext.h"
#include "desk/Form.h"
#include "desk/Messenger.h"
#include "desk/Titles.h"
#include "reports/ReportWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace kest {

ReportPanel::ReportPanel(DeskContext &ctx, ReportLayout layout, const QString &objectName,
                         const QString &heading, QWidget *parent)
    : Panel(ctx, objectName, heading, parent)
    , m_layout(layout)
    , m_fields(new QGridLayout)
{
    m_fields->setHorizontalSpacing(12);
    // Only the field column stretches, so fields take the spare width and captions keep their
    // natural size.
    m_fields->setColumnStretch(1, 1);
    body()->addLayout(m_fields);
    setMinimumWidth(440);
}

ReportWindow *ReportPanel::lastReportWindow() const { return m_lastWindow; }

QString ReportPanel::checkMessage(ReportCheck check)
{
    switch (check) {
    case ReportCheck::VisitorName:
        return tr("Select the Visitor Name!");
    case ReportCheck::EmployeeId:
        return tr("Select the Employee Id!");
    case ReportCheck::GatePassNumber:
        return tr("Select the Gate pass number!");
    case ReportCheck::DateOrder:
        return tr("From date can not be greater than To date!");
    }
    return {};
}

void ReportPanel::addField(const QString &caption, QWidget *field)
{
    const int row = m_fields->rowCount();
    m_fields->addWidget(makeLabel(this, caption, field), row, 0);
    m_fields->addWidget(field, row, 1);
}

void ReportPanel::addButtons(const QString &printName, const QString &refreshName,
                             const QString &exitName)
{
    QPushButton *print = makeButton(this, printName, tr("Print"));
    QPushButton *refresh = makeButton(this, refreshName, tr("Refresh"));
    QPushButton *exit = makeButton(this, exitName, tr("Exit"));
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    for (QPushButton *button : {print, refresh, exit})
        row->addWidget(button);
    body()->addLayout(row);
    connect(print, &QPushButton::clicked, this, &ReportPanel::print);
    connect(refresh, &QPushButton::clicked, this, &ReportPanel::refresh);
    connect(exit, &QPushButton::clicked, this, &Panel::hidePanel);
}

void ReportPanel::print() { showPrinted(stage()); }

void ReportPanel::refresh()
{
    // A failed clear is reported as critical, yet the fields are still reset below.
    const DbStatus cleared = ReportStaging(ctx().db).clear(m_layout);
    if (!cleared.ok())
        ctx().messenger.message(cleared.error.text(), titleVersion(), MessageIcon::Critical);
    resetFields();
}

void ReportPanel::showPrinted(const DbResult<StagedReport> &printed)
{
    // The database error is checked first, then the failed input check, shown as information with
    // its text from checkMessage; only a report that passed both gets a window.
    if (!printed.ok()) {
        ctx().messenger.message(tr("The report could not be made.\n%1").arg(printed.error.text()),
                                titleVersion(), MessageIcon::Critical);
        return;
    }
    if (printed.value.failedCheck) {
        ctx().messenger.message(checkMessage(*printed.value.failedCheck), titleVersion(),
                                MessageIcon::Information);
        return;
    }
    // Beside the main window, not in front of it: the operator goes on working.
    auto *window = new ReportWindow(printed.value.report, ctx().messenger, this->window());
    window->show();
    // Only the newest window is remembered; earlier ones stay open.
    m_lastWindow = window;
}

void ReportPanel::replaceItems(QComboBox *box, const QStringList &items)
{
    // Keeps clear, addItems and setCurrentIndex from emitting the box's change signals; the
    // blocker restores them when it goes out of scope.
    const QSignalBlocker blocker(box);
    const QString text = box->currentText();
    box->clear();
    box->addItems(items);
    // No item is selected after a refill; an editable box gets back the text typed before, so the
    // operator's entry survives the new list.
    box->setCurrentIndex(-1);
    if (box->isEditable())
        box->setEditText(text);
}

void ReportPanel::empty(QComboBox *box)
{
    const QSignalBlocker blocker(box);
    box->clear();
    if (box->isEditable())
        box->setEditText(QString());
}

void ReportPanel::lookUpFailed(const QSqlError &error)
{
    // Look-up failures are only logged under lcDb, not shown to the operator.
    qCWarning(lcDb).noquote() << "report look-up failed:" << error.text();
}

} // namespace kest
