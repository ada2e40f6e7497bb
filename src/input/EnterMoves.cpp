/*
 * Keeps a table of Enter rules for each source widget, filled by add, addAction and addAnyKey, and
 * applies it from one event filter installed on each source. A rule either runs an action or gives
 * the focus to its first target that is visible, enabled and focusable. Press and release are told
 * apart, so a release acts only in the field where Enter went down.
 */
#include "input/EnterMoves.h"

#include <QKeyEvent>
#include <QWidget>

namespace kest {

EnterMoves::EnterMoves(QObject *parent)
    : QObject(parent)
{
}

void EnterMoves::addRule(QWidget *from, Rule rule)
{
    // The filter and the cleanup on destruction are set up only for the first rule of a widget;
    // later rules for it just join the multi-hash.
    if (!m_rules.contains(from)) {
        from->installEventFilter(this);
        connect(from, &QObject::destroyed, this, [this](QObject *gone) { m_rules.remove(gone); });
    }
    m_rules.insert(from, std::move(rule));
}

void EnterMoves::add(QWidget *from, QList<QWidget *> targets, On on)
{
    Rule rule;
    rule.on = on;
    for (QWidget *target : targets)
        rule.targets.append(target);
    addRule(from, std::move(rule));
}

void EnterMoves::addAction(QWidget *from, std::function<void()> action, On on)
{
    Rule rule;
    rule.on = on;
    rule.action = std::move(action);
    addRule(from, std::move(rule));
}

void EnterMoves::addAnyKey(QWidget *from, QWidget *to)
{
    Rule rule;
    rule.on = On::KeyPress;
    rule.anyKey = true;
    rule.targets.append(to);
    addRule(from, std::move(rule));
}

QWidget *EnterMoves::firstFocusable(const Rule &rule)
{
    for (const QPointer<QWidget> &target : rule.targets) {
        if (target && target->isVisible() && target->isEnabled()
            && target->focusPolicy() != Qt::NoFocus)
            return target;
    }
    return nullptr;
}

QWidget *EnterMoves::targetFor(QWidget *from, On on) const
{
    const auto rules = m_rules.values(from);
    for (const Rule &rule : rules) {
        // Action rules have no target, so only focus rules with the same trigger are considered.
        if (rule.on == on && !rule.action)
            return firstFocusable(rule);
    }
    return nullptr;
}

bool EnterMoves::eventFilter(QObject *watched, QEvent *event)
{
    const bool press = event->type() == QEvent::KeyPress;
    const bool release = event->type() == QEvent::KeyRelease;
    if (!press && !release)
        return QObject::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    // Auto-repeated releases are dropped, so holding Enter down is not taken as a release.
    if (key->isAutoRepeat() && release)
        return false;
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    bool releaseOfThisField = false;
    if (enter && press) {
        m_enterPressedIn = watched;
    } else if (enter && release) {
        // Enter pressed in field A moves the focus to B on press; its release then arrives in B,
        // where m_enterPressedIn is still A, so B's release rules do not fire.
        releaseOfThisField = m_enterPressedIn == watched;
        m_enterPressedIn = nullptr;
    }

    // Copies: an action may change the table or close the panel.
    const auto rules = m_rules.values(watched);
    for (const Rule &rule : rules) {
        const bool matches =
            rule.anyKey ? press : (enter && (rule.on == On::KeyPress ? press : releaseOfThisField));
        if (!matches)
            continue;
        if (rule.action) {
            rule.action();
        } else if (QWidget *target = firstFocusable(rule)) {
            target->setFocus(Qt::OtherFocusReason);
        }
    }
    // The key always goes on to the widget after the rules have run.
    return false;
}

} // namespace kest
