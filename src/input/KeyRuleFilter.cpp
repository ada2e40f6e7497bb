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

bool KeyRuleFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    // A rule judges characters typed, not editing keys: Delete (which some keyboards send as
    // the DEL character) always deletes. Backspace and Enter are characters to the rules.
    if (key->key() == Qt::Key_Delete)
        return false;
    const QString text = key->text();
    for (const QChar c : text) {
        int code = c.unicode();
        m_rule(code);
        if (code == 0)
            return true; // refused: the character never reaches the field
    }
    return false;
}

} // namespace kest
