#pragma once

#include "data/FillList.h"

class QComboBox;

namespace kest {

// Lets clsFillList fill a combo box. clear() removes the items and, in an editable box,
// the text as well.
class ComboBoxList final : public ListControl
{
public:
    explicit ComboBoxList(QComboBox *combo)
        : m_combo(combo)
    {
    }
    void clear() override;
    void append(const QString &item) override;
    QStringList items() const override;

private:
    QComboBox *m_combo;
};

} // namespace kest
