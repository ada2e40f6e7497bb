#pragma once

#include "desk/Panel.h"
#include "gate/OnSite.h"

class QLabel;
class QPrinter;
class QPushButton;
class QTableWidget;
class QTimer;

namespace kest {

// "On Site Now": every open pass of any day, department by department, with visitor, company,
// host, time in, hours on site and items carried. Passes still open after the closing time
// (setting "gate/closingTime", hh:mm) or from an earlier day stand out. The list follows what
// other desks do: it is read again every few seconds while it shows. "Time Out" takes the
// chosen pass to the time-out panel. While no database server answers it shows the desk's last
// copy with its own provisional passes, under "as of HH:MM, database server unreachable".
class OnSitePanel : public Panel
{
    Q_OBJECT
public:
    explicit OnSitePanel(DeskContext &ctx, QWidget *parent = nullptr);

    void open() override;
    // Reads the open passes again; the chosen pass stays chosen while it is open.
    void refresh();

    QTableWidget *grid() const { return m_grid; }
    const QList<OnSitePass> &passes() const { return m_passes; }
    // The rows that stand out: still inside after closing time.
    QList<qint64> pastClosing() const;
    QTimer *refreshTimer() const { return m_timer; }

    // How often the list is read again while it shows.
    static constexpr int kRefreshSeconds = 10;

    // "Reprint": the chosen pass printed again, "COPY n" on it.
    void reprintChosen();
    // The printer "Reprint" uses; none (the default) means the system's default printer.
    void setSlipPrinter(QPrinter *printer) { m_slipPrinter = printer; }

    // The closing time of the desk's settings.
    QTime closingTime() const;

Q_SIGNALS:
    // "Time Out" on a chosen pass.
    void timeOutRequested(qint64 gatePassNumber);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void askTimeOut();
    // Whether the row is a pass the server has (after a message when it is not).
    bool chosenIsNumbered(int row);

    QTableWidget *m_grid;
    QLabel *m_summary;
    QLabel *m_asOf;
    QPushButton *m_timeOut;
    QPushButton *m_refresh;
    QPushButton *m_exit;
    QPushButton *m_reprint;
    QTimer *m_timer;
    QPrinter *m_slipPrinter = nullptr;
    QList<OnSitePass> m_passes;
    QList<qint64> m_pastClosing;
};

} // namespace kest
