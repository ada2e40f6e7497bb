#pragma once

#include "expected/ExpectedVisit.h"
#include "masters/HostFinder.h"

#include <QList>
#include <QObject>

class QLineEdit;
class QListWidget;
class QWidget;

namespace kest {

struct DeskContext;

// The entry panel's list of today's expected visitors (txtExpectedFind, lstExpected): the
// visits still expected today, narrowed as the receptionist types any part of the visitor's
// name or company. Choosing one (Enter in the field or the list, arrow keys in the field to
// move through the list, or a click) hands the visit on; the panel fills its fields from it.
// The visits are read again when the field is entered and at every new visitor, so a visit
// welcomed at another desk drops out.
class ArrivalList : public QObject
{
    Q_OBJECT
public:
    ArrivalList(DeskContext &ctx, QWidget *parent);

    QLineEdit *field() const { return m_field; }
    QListWidget *list() const { return m_list; }

    // Today's visits, narrowed by what the field holds.
    void reload();
    // Empties the field and lists every visit of today again.
    void clear();

Q_SIGNALS:
    void visitChosen(const kest::ExpectedVisit &visit);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // A scanned invitation code: its visit chosen, or the refusal shown.
    void chooseByCode(const QString &code);
    void narrow();
    void chooseCurrent();
    QString hostName(const QString &employeeId) const;

    DeskContext &m_ctx;
    QLineEdit *m_field;
    QListWidget *m_list;
    QList<ExpectedVisit> m_today;
    QList<Host> m_hosts;
    // The visits the list shows, in its order.
    QList<ExpectedVisit> m_shown;
};

} // namespace kest
