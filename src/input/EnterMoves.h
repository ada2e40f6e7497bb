#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;

namespace kest {

// The Enter-key table of a panel: Enter in a field moves the focus to the next field (or runs
// an action). Most fields react when Enter is released, some as it is pressed.
//
// A release counts only when Enter was also pressed in that field: an Enter that ran the login
// or moved the focus on key press is not taken again by the field it landed in.
//
// A move whose target cannot take the focus (hidden or disabled) tries the further targets
// given; when none can, the focus stays where it is, never leaving the panel.
class EnterMoves : public QObject
{
    Q_OBJECT
public:
    enum class On { KeyRelease, KeyPress };

    explicit EnterMoves(QObject *parent = nullptr);

    void add(QWidget *from, QList<QWidget *> targets, On on = On::KeyRelease);
    void add(QWidget *from, QWidget *to, On on = On::KeyRelease)
    {
        add(from, QList<QWidget *>{to}, on);
    }
    // Runs `action` on Enter instead of moving the focus.
    void addAction(QWidget *from, std::function<void()> action, On on = On::KeyRelease);
    // Every key typed into `from` moves the focus to `to`, not only Enter.
    void addAnyKey(QWidget *from, QWidget *to);

    // The target a field's Enter leads to now, or nullptr (for tests and the focus chain).
    QWidget *targetFor(QWidget *from, On on = On::KeyRelease) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Rule
    {
        On on = On::KeyRelease;
        bool anyKey = false;
        QList<QPointer<QWidget>> targets;
        std::function<void()> action;
    };
    void addRule(QWidget *from, Rule rule);
    static QWidget *firstFocusable(const Rule &rule);

    QMultiHash<QObject *, Rule> m_rules;
    QPointer<QObject> m_enterPressedIn;
};

} // namespace kest
