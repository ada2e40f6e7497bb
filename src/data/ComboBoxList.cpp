/*
 * Implements ListControl on a QComboBox that it reaches through a pointer and never deletes.
 * items() returns every item's text in order.
 */
#include "data/ComboBoxList.h"

#include <QComboBox>

namespace kest {

void ComboBoxList::clear()
{
    m_combo->clear();
    m_combo->setEditText(QString());
}

void ComboBoxList::append(const QString &item) { m_combo->addItem(item); }

QStringList ComboBoxList::items() const
{
    QStringList all;
    all.reserve(m_combo->count());
    for (int i = 0; i < m_combo->count(); ++i)
        all.append(m_combo->itemText(i));
    return all;
}

} // namespace kest
