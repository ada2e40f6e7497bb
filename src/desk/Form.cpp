#include "desk/Form.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>

namespace kest {

QLineEdit *makeLineEdit(QWidget *parent, const QString &name, int maxLength, const QString &toolTip)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    if (!toolTip.isEmpty())
        edit->setToolTip(toolTip);
    return edit;
}

QComboBox *makeComboBox(QWidget *parent, const QString &name, bool editable, const QString &toolTip)
{
    auto *combo = new QComboBox(parent);
    combo->setObjectName(name);
    combo->setEditable(editable);
    // Enter moves to the next field; it must not add the typed text to the list.
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setMinimumContentsLength(12);
    if (!toolTip.isEmpty())
        combo->setToolTip(toolTip);
    return combo;
}

QPushButton *makeButton(QWidget *parent, const QString &name, const QString &caption)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setAutoDefault(false);
    return button;
}

QDateEdit *makeDatePicker(QWidget *parent, const QString &name, const QString &toolTip,
                          const QDate &date)
{
    auto *picker = new QDateEdit(parent);
    picker->setObjectName(name);
    picker->setToolTip(toolTip);
    picker->setCalendarPopup(true);
    picker->setDisplayFormat(QStringLiteral("dd-MM-yyyy"));
    // The desk's dates are written in Western digits whatever the locale: the C locale keeps
    // the picker from showing, and expecting, Arabic or Persian digits.
    picker->setLocale(QLocale::c());
    picker->setDateRange(QDate(1601, 1, 1), QDate(9999, 12, 31));
    picker->setDate(date);
    return picker;
}

QLabel *makeLabel(QWidget *parent, const QString &caption, QWidget *buddy, const QString &name)
{
    auto *label = new QLabel(caption, parent);
    if (!name.isEmpty())
        label->setObjectName(name);
    if (buddy)
        label->setBuddy(buddy);
    return label;
}

} // namespace kest
