#pragma once

#include "input/KeyFilters.h"

#include <QObject>

class QWidget;

namespace kest {

// Runs a key rule on every character typed into a field and swallows the refused ones.
// Editing keys (Delete, arrows, Tab) are left alone, whatever text a keyboard sends with them.
class KeyRuleFilter : public QObject
{
    Q_OBJECT
public:
    // Installs the rule on `field`; the filter lives as long as the field.
    static KeyRuleFilter *install(QWidget *field, KeyRule rule);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    KeyRuleFilter(QWidget *field, KeyRule rule);
    KeyRule m_rule;
};

} // namespace kest
