#pragma once

#include "visitors/GatePassSlip.h"
#include "visitors/VisitStore.h"

#include <QGroupBox>

class QLineEdit;
class QPushButton;

namespace kest {

// itemframe: the items a visitor carries, up to three with their serial numbers, and the
// total. It sits on the visitor entry panel, which stores what "Ok" hands it.
class ItemsFrame : public QGroupBox
{
    Q_OBJECT
public:
    explicit ItemsFrame(QWidget *parent = nullptr);

    // Empties the three items and their serial numbers.
    void clearItems();
    // "Refresh": the items, their serial numbers and the total.
    void clearAll();

    // The three slots as typed (empty slots included).
    QList<CarriedItem> carriedItems() const;
    QString totalText() const;

    QLineEdit *itemField(int slot) const { return m_items[slot]; }
    QLineEdit *serialField(int slot) const { return m_serials[slot]; }
    QLineEdit *totalField() const { return m_total; }
    QPushButton *okButton() const { return m_ok; }

Q_SIGNALS:
    // "Ok" was pressed.
    void okClicked();

private:
    QLineEdit *m_items[kItemSlots];
    QLineEdit *m_serials[kItemSlots];
    QLineEdit *m_total;
    QPushButton *m_ok;
    QPushButton *m_refresh;
    QPushButton *m_exit;
};

} // namespace kest
