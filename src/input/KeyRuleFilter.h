#pragma once

#include "input/KeyFilters.h"

#include <QObject>

class QWidget;

namespace kest {

// Runs a key rule on every character typed into a field and swallows the refused ones.
// The keys that move the focus or the cursor and Delete are left alone, whatever text a
// keyboard sends with them: Tab and Shift+Tab leave every field.
class KeyRuleFilter : public QObject
{
    Q_OBJECT
public:
    // Installs the rule on `field`; the filter lives as long as the field.
    static KeyRuleFilter *install(QWidget *field, KeyRule rule);
    // Tab, Shift+Tab, the arrows, Home, End, the page keys, Insert and Delete.
    static bool movesOrEdits(int key);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    KeyRuleFilter(QWidget *field, KeyRule rule);
    KeyRule m_rule;
};

} // namespace kest
