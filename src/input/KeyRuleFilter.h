#pragma once

#include "input/KeyFilters.h"

#include <QObject>

class QWidget;

namespace kest {

// Runs a key rule on every character typed into a field and swallows the refused ones.
// Keys that type no character (Delete, arrows, Tab) are left alone.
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
