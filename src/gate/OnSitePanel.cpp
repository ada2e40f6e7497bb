/*
 * Shows the open passes in a grid, grouped by department. Passes still inside after the closing
 * time are tinted, and their server numbers are recorded. refresh() reads through OnSiteReading,
 * rebuilds every row, and selects the chosen pass again by its number text. The refresh timer runs
 * only while the panel shows (show and hide events), and refresh() stops it after a failed read or
 * when the list comes from the desk's copy; a later successful refresh restarts it. "Time Out" and
 * "Reprint" act only on rows that carry a server number, which chosenIsNumbered checks.
 */
#include "gate/OnSitePanel.h"

#include "data/Values.h"
#include "desk/Clock.h"
#include "desk/DeskContext.h"
#include "desk/Form.h"
#include "desk/Messenger.h"
#include "desk/Palette.h"
#include "desk/Settings.h"
#include "desk/Titles.h"
#include "gate/EndOfDay.h"
#include "gate/OnSiteReading.h"
#include "visitors/PassActions.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

namespace kest {

namespace {
// The stored value is parsed as "HH:mm" in closingTime().
const QString kClosingTimeKey = QStringLiteral("gate/closingTime");
} // namespace

OnSitePanel::OnSitePanel(DeskContext &ctx, QWidget *parent)
    : Panel(ctx, QStringLiteral("frmOnSiteNow"), tr("ON SITE NOW"), parent)
    , m_grid(new QTableWidget(this))
    , m_summary(makeLabel(this, QString()))
    , m_asOf(makeLabel(this, QString()))
    , m_timeOut(makeButton(this, QStringLiteral("cmdOnSiteTimeOut"), tr("&Time Out")))
    , m_refresh(makeButton(this, QStringLiteral("cmdOnSiteRefresh"), tr("&Refresh")))
    , m_exit(makeButton(this, QStringLiteral("cmdOnSiteExit"), tr("Exit")))
    , m_reprint(makeButton(this, QStringLiteral("cmdOnSiteReprint"), tr("Re&print")))
    , m_timer(new QTimer(this))
{
    m_grid->setObjectName(QStringLiteral("grdOnSiteNow"));
    // There are nine columns, one for each of the nine cells refresh() builds for a row.
    m_grid->setColumnCount(9);
    m_grid->setHorizontalHeaderLabels({tr("Department"), tr("Pass No."), tr("Visitor"),
                                       tr("Company"), tr("To See"), tr("Date"), tr("Time In"),
                                       tr("Hours"), tr("Items")});
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_summary->setObjectName(QStringLiteral("lblOnSiteSummary"));
    // Shown only while the list is the desk's copy: no server answered.
    m_asOf->setObjectName(QStringLiteral("lblOnSiteAsOf"));
    QPalette warning = m_asOf->palette();
    warning.setColor(QPalette::WindowText, palette::kRed);
    m_asOf->setPalette(warning);
    m_asOf->hide();

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_summary, 1);
    buttons->addWidget(m_timeOut);
    buttons->addWidget(m_reprint);
    buttons->addWidget(m_refresh);
    buttons->addWidget(m_exit);
    body()->addWidget(m_asOf);
    body()->addWidget(m_grid, 1);
    body()->addLayout(buttons);
    setMinimumSize(760, 360);

    // With kRefreshSeconds at 10, the interval is 10 × 1000 = 10000 ms.
    m_timer->setInterval(kRefreshSeconds * 1000);
    connect(m_timer, &QTimer::timeout, this, &OnSitePanel::refresh);
    connect(m_refresh, &QPushButton::clicked, this, &OnSitePanel::refresh);
    connect(m_timeOut, &QPushButton::clicked, this, &OnSitePanel::askTimeOut);
    // Qt drops the row and column arguments of the signal, and askTimeOut uses the grid's current
    // row instead.
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, &OnSitePanel::askTimeOut);
    connect(m_exit, &QPushButton::clicked, this, &Panel::hidePanel);
    connect(m_reprint, &QPushButton::clicked, this, &OnSitePanel::reprintChosen);
}

bool OnSitePanel::chosenIsNumbered(int row)
{
    // A current row of -1 (nothing chosen), or one past the list, both land here.
    if (row < 0 || row >= m_passes.size()) {
        ctx().messenger.message(tr("Select the Gate Pass Number!"), titleVersion(),
                                MessageIcon::Information);
        return false;
    }
    const OnSitePass &pass = m_passes.at(row);
    // A provisional pass has no server number yet, which reprint and time-out need.
    if (!pass.provisionalNumber.isEmpty()) {
        ctx().messenger.message(
            tr("%1 is a provisional pass of this desk, not sent to the server yet.")
                .arg(pass.provisionalNumber),
            titleVersion(), MessageIcon::Information);
        return false;
    }
    return true;
}

void OnSitePanel::reprintChosen()
{
    const int row = m_grid->currentRow();
    if (!chosenIsNumbered(row))
        return;
    PassActions::reprint(ctx(), m_passes.at(row).gatePassNumber, m_slipPrinter);
}

QTime OnSitePanel::closingTime() const
{
    const QTime set = QTime::fromString(ctx().settings.value(kClosingTimeKey).toString(),
                                        QStringLiteral("HH:mm"));
    // A setting of "18:30" gives 18:30, while a missing or unparsable value such as "25:00" falls
    // back to the default.
    return set.isValid() ? set : OnSite::defaultClosingTime();
}

void OnSitePanel::open()
{
    showAlone();
    refresh();
    m_grid->setFocus();
}

void OnSitePanel::showEvent(QShowEvent *event)
{
    m_timer->start();
    Panel::showEvent(event);
}

void OnSitePanel::hideEvent(QHideEvent *event)
{
    m_timer->stop();
    Panel::hideEvent(event);
}

QList<qint64> OnSitePanel::pastClosing() const { return m_pastClosing; }

void OnSitePanel::refresh()
{
    // Reading the time once means the hours on site and the late flags all use the same instant.
    const QDateTime now = ctx().clock.now();
    const auto read = OnSiteReading(ctx().db).read(now);
    if (!read.ok()) {
        // A failed read while refreshing on the timer says so once, not every few seconds.
        m_timer->stop();
        ctx().messenger.message(read.error.text(), titleApp(), MessageIcon::Critical);
        return;
    }
    // The chosen pass's number text is taken before m_passes is replaced, because the row indexes
    // change with the new list.
    const int chosenRow = m_grid->currentRow();
    const QString chosen = chosenRow >= 0 && chosenRow < m_passes.size()
        ? m_passes.at(chosenRow).numberText()
        : QString();
    m_passes = read.value.passes;
    m_pastClosing.clear();
    const QTime closing = closingTime();
    m_grid->setUpdatesEnabled(false);
    m_grid->setRowCount(int(m_passes.size()));
    QString group;
    int newRow = -1;
    for (int r = 0; r < m_passes.size(); ++r) {
        const OnSitePass &pass = m_passes.at(r);
        const QString department =
            pass.department.isEmpty() ? tr("(no department)") : pass.department;
        // The department appears only where it changes, compared case-sensitively: A, A, B shows
        // "A", "", "B".
        const QStringList cells = {r == 0 || department != group ? department : QString(),
                                   pass.numberText(),
                                   pass.visitorName,
                                   pass.company,
                                   pass.host,
                                   formatDate(pass.meetingDate, DateForm::DayMonthYearHyphen),
                                   formatTime(pass.timeIn),
                                   QString::number(pass.hoursOnSite(now), 'f', 1),
                                   pass.items.join(QStringLiteral(", "))};
        group = department;
        const bool late = pass.pastClosing(now, closing);
        // Provisional passes are tinted but left out of m_pastClosing, since they have no server
        // number.
        if (late && pass.provisionalNumber.isEmpty())
            m_pastClosing << pass.gatePassNumber;
        for (int c = 0; c < cells.size(); ++c) {
            auto *item = new QTableWidgetItem(cells.at(c));
            if (late) {
                item->setBackground(palette::kNoteTint);
                item->setForeground(palette::kRed);
            }
            m_grid->setItem(r, c, item);
        }
        // Matching by number text lets the selection follow a pass whose row moved; a pass that
        // has left leaves newRow at -1, so nothing is selected.
        if (!chosen.isEmpty() && pass.numberText() == chosen)
            newRow = r;
    }
    m_grid->resizeColumnsToContents();
    m_grid->setUpdatesEnabled(true);
    if (newRow >= 0)
        m_grid->selectRow(newRow);
    // With 5 passes, 2 of them late and closing at 18:00, this gives "5 on site, 2 after closing
    // time (18:00)".
    QString summary = tr("%n on site, %1 after closing time (%2)", nullptr, int(m_passes.size()))
                          .arg(m_pastClosing.size())
                          .arg(closing.toString(QStringLiteral("HH:mm")));
    m_asOf->setText(read.value.caption());
    // The caption is empty for a server read, so the warning label is hidden then.
    m_asOf->setVisible(read.value.fromCopy());
    if (read.value.fromCopy()) {
        // The server is not asked again every few seconds while it cannot be reached (each
        // try may wait for its connection): "Refresh" tries again.
        m_summary->setText(summary);
        m_timer->stop();
        return;
    }
    // The morning's review: the passes the desk closed at the end of yesterday.
    const auto marked = EndOfDay(ctx().db).markedOn(now.date().addDays(-1));
    // If this read fails, the summary is simply left without the part about last night.
    if (marked.ok() && !marked.value.isEmpty()) {
        QStringList numbers;
        for (const qint64 number : marked.value)
            numbers << QString::number(number);
        summary += QLatin1String("; ")
            + tr("closed by the desk last night: %1").arg(numbers.join(QStringLiteral(", ")));
    }
    m_summary->setText(summary);
    // The timer is restarted only while the panel shows, so it is not started when refresh() runs
    // on a hidden panel.
    if (isVisible())
        m_timer->start();
}

void OnSitePanel::askTimeOut()
{
    const int row = m_grid->currentRow();
    if (!chosenIsNumbered(row))
        return;
    Q_EMIT timeOutRequested(m_passes.at(row).gatePassNumber);
}

} // namespace kest
