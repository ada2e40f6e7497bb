#pragma once

#include <QDialog>
#include <functional>

class QLineEdit;
class QPrinter;
class QPushButton;

namespace kest {

struct DeskContext;

// "Reprint" and "Void Pass" of a stored pass, as the search grid, the time-out panel and On
// Site Now offer them.
namespace PassActions {

// Prints the pass again, "COPY n" on it, on `printer` (none: the system's default printer),
// and says how it went. True when a copy was printed and stored.
bool reprint(DeskContext &ctx, qint64 gatePassNumber, QPrinter *printer);

// Asks the reason in a small dialog over `parent` (when this user may void the pass at all)
// and voids the pass; `voided` runs after the void is stored.
void askVoid(DeskContext &ctx, QWidget *parent, qint64 gatePassNumber,
             std::function<void()> voided = {});

} // namespace PassActions

// frmVoidPass: the reason a pass is voided. "Void Pass" stores the void; without a reason it
// says one is needed and stays open.
class VoidPassDialog : public QDialog
{
    Q_OBJECT
public:
    VoidPassDialog(DeskContext &ctx, qint64 gatePassNumber, QWidget *parent);

    QLineEdit *reasonField() const { return m_reason; }
    // "Void Pass": the void stored, or why not.
    void confirm();

Q_SIGNALS:
    void voided(qint64 gatePassNumber);

private:
    DeskContext &m_ctx;
    qint64 m_number;
    QLineEdit *m_reason;
    QPushButton *m_ok;
    QPushButton *m_cancel;
};

} // namespace kest
