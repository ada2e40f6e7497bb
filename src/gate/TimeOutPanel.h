#pragma once

#include "desk/Panel.h"
#include "gate/GateExit.h"

#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPrinter;
class QPushButton;

namespace kest {

class ProvisionalJournal;

// frmTimeOut: records when a visitor leaves, and which of the items carried went out again.
class TimeOutPanel : public Panel
{
    Q_OBJECT
public:
    explicit TimeOutPanel(DeskContext &ctx, QWidget *parent = nullptr);
    ~TimeOutPanel() override;

    // At program start: the time out field and the exit date (mm-dd-yyyy).
    void prepareAtStartUp();
    // "&Time Out": today's open passes, none chosen yet.
    void open() override;
    // The current time into the time out field.
    void showCurrentTime();
    // "OK": the chosen pass gets its time out, the ticked items are removed from it.
    void recordTimeOut();

    // Enter in the pass field, and "OK": a scanned pass code or a typed number finds its pass,
    // of any day, and shows its items ticked as leaving; Enter or OK on the pass shown records
    // the time out. A provisional pass this desk has not sent yet is found in its journal, and
    // its time out kept there until the pass is sent (no server needed).
    void takeTypedPass();
    // The pass of a code or number, found as by Enter; false (after saying why) when it
    // cannot leave.
    bool findPass(const QString &typed);

    // "Reprint": the pass in the field printed again, "COPY n" on it.
    void reprintPass();
    // "Void Pass": the pass in the field voided, with a reason asked for.
    void voidPass();
    // The printer "Reprint" uses; none (the default) means the system's default printer.
    void setSlipPrinter(QPrinter *printer) { m_slipPrinter = printer; }

    QComboBox *passList() const { return m_passList; }
    // One check box per item row of the chosen pass, in the order stored.
    QList<QCheckBox *> itemBoxes() const { return m_boxes; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    GateExit gateExit();
    // The desk's journal of provisional passes, opened when first needed; none when the desk
    // keeps none.
    ProvisionalJournal *journal();
    // The time out of the provisional pass found by Enter, kept in the desk's journal.
    void recordProvisionalTimeOut();
    // A sentence about a pass timed out already, with its number (%1), the time out (%2) and
    // the pass's date (%3) filled in.
    static QString alreadyOut(const QString &sentence, const GatePassFound &found);
    // The items whose boxes are ticked, in the order shown.
    QList<CarriedItem> tickedItems() const;
    // `text` is the pass chosen in the list, whose items are on show.
    bool passShown(const QString &text) const;
    // Items left on site at an earlier time out go out now: the ticked ones are cleared.
    void clearReturnedItems();
    void fillOpenPasses();
    void showItemsOfChosenPass();
    void showItems(const QList<ExitItem> &items);
    void clearItems(const QString &note);
    // The number in the pass field; 0 (after saying so) when there is none.
    qint64 passInField();

    QComboBox *m_passList;
    QLineEdit *m_timeOut;
    QLineEdit *m_exitDate;
    QGridLayout *m_itemsGrid;
    QLabel *m_itemsNote;
    QPushButton *m_ok;
    QPushButton *m_exit;
    QPushButton *m_reprint;
    QPushButton *m_voidPass;
    QPrinter *m_slipPrinter = nullptr;
    QList<CarriedItem> m_items;
    QList<QCheckBox *> m_boxes;
    QList<QLabel *> m_labels;
    // The pass found by Enter, waiting for the Enter that confirms its time out.
    std::optional<qint64> m_foundByEnter;
    PassNamedBy m_foundNamedBy = PassNamedBy::Number; // how the pass found by Enter was named
    // The pass found is timed out already: Enter clears its items still on site instead.
    bool m_returningItems = false;
    // The provisional pass found by Enter, still in the desk's journal; empty: none.
    QString m_foundProvisional;
    std::unique_ptr<ProvisionalJournal> m_journal;
};

} // namespace kest
