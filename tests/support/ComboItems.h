#pragma once

#include <QComboBox>
#include <QStringList>

namespace kest::test {

// The texts a list offers, in order.
inline QStringList itemsOf(const QComboBox *box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

} // namespace kest::test
