#include "desk/Form.h"

#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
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

namespace {

// Enter on a focused button presses it, as Space does: the desk's users press buttons with
// the key they end every field with.
class EnterPressesButton : public QObject
{
public:
    explicit EnterPressesButton(QPushButton *button)
        : QObject(button)
        , m_button(button)
    {
        button->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_button || event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if (!enter || !plain)
            return false;
        if (!key->isAutoRepeat() && m_button->isEnabled())
            m_button->click();
        return true;
    }

private:
    QPushButton *m_button;
};

} // namespace

QPushButton *makeButton(QWidget *parent, const QString &name, const QString &caption)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setAutoDefault(false);
    new EnterPressesButton(button);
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
