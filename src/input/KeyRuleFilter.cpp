#include "input/KeyRuleFilter.h"

#include <QKeyEvent>
#include <QWidget>

namespace kest {

KeyRuleFilter *KeyRuleFilter::install(QWidget *field, KeyRule rule)
{
    return new KeyRuleFilter(field, rule);
}

KeyRuleFilter::KeyRuleFilter(QWidget *field, KeyRule rule)
    : QObject(field)
    , m_rule(rule)
{
    field->installEventFilter(this);
}

bool KeyRuleFilter::movesOrEdits(int key)
{
    switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Delete:
    case Qt::Key_Insert:
        return true;
    default:
        return false;
    }
}

bool KeyRuleFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    // A rule judges characters typed, not the keys that move and edit: Tab, Shift+Tab, the
    // arrows (with Shift, to select), Home, End, the page keys and Delete pass by the rules,
    // whatever text a keyboard sends with them (Tab sends a tab, Delete the DEL character).
    // Backspace and Enter are characters to the rules.
    if (movesOrEdits(key->key()))
        return false;
    // Code points, not UTF-16 units: a letter beyond the first plane arrives as a pair.
    const QList<uint> codes = key->text().toUcs4();
    for (const uint c : codes) {
        int code = int(c);
        m_rule(code);
        if (code == 0)
            return true; // refused: the character never reaches the field
    }
    return false;
}

} // namespace kest
