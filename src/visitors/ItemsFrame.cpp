/*
 * Lays out the items group box with one grid row per item slot, each holding an item field and its
 * serial field, followed by the total and the buttons. "Ok" only re-emits okClicked and leaves
 * reading the fields to the entry panel, through carriedItems and totalText. "Refresh" clears the
 * items and the total, and "Exit" hides the frame without clearing anything.
 */
#include "visitors/ItemsFrame.h"

#include "desk/Form.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kest {

ItemsFrame::ItemsFrame(QWidget *parent)
    : QGroupBox(tr("Items carried by the visitor"), parent)
    , m_total(makeLineEdit(this, QStringLiteral("txtQtyttl"), 1))
    , m_ok(makeButton(this, QStringLiteral("CmdItemok"), tr("Ok")))
    , m_refresh(makeButton(this, QStringLiteral("cmditemrefresh"), tr("Refresh")))
    , m_exit(makeButton(this, QStringLiteral("Command3"), tr("Exit")))
{
    setObjectName(QStringLiteral("itemframe"));
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    for (int slot = 0; slot < kItemSlots; ++slot) {
        // Names and labels count from 1: slot 0 becomes "txtitem1", "txtitem1SrNo" and "Item1".
        const QString n = QString::number(slot + 1);
        m_items[slot] = makeLineEdit(this, QStringLiteral("txtitem") + n, 25);
        m_serials[slot] = makeLineEdit(this, QStringLiteral("txtitem%1SrNo").arg(n), 15);
        grid->addWidget(makeLabel(this, tr("Item") + n, m_items[slot]), slot, 0);
        grid->addWidget(m_items[slot], slot, 1);
        grid->addWidget(makeLabel(this, tr("Sr.NO"), m_serials[slot]), slot, 2);
        grid->addWidget(m_serials[slot], slot, 3);
    }
    m_total->setMaximumWidth(60);
    // Row 3 is the first row after the slot rows, which occupy rows 0 to 2 when kItemSlots is 3.
    grid->addWidget(makeLabel(this, tr("Total Quantity"), m_total), 3, 0);
    grid->addWidget(m_total, 3, 1, Qt::AlignLeft);
    grid->setColumnStretch(1, 3);
    grid->setColumnStretch(3, 2);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_refresh);
    buttons->addWidget(m_exit);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    connect(m_ok, &QPushButton::clicked, this, &ItemsFrame::okClicked);
    connect(m_refresh, &QPushButton::clicked, this, &ItemsFrame::clearAll);
    // Hiding keeps whatever was typed, so the items reappear when the frame is shown again.
    connect(m_exit, &QPushButton::clicked, this, &QWidget::hide);
}

void ItemsFrame::clearItems()
{
    for (int slot = 0; slot < kItemSlots; ++slot) {
        m_items[slot]->clear();
        m_serials[slot]->clear();
    }
}

void ItemsFrame::clearAll()
{
    clearItems();
    m_total->clear();
}

QList<CarriedItem> ItemsFrame::carriedItems() const
{
    QList<CarriedItem> all;
    for (int slot = 0; slot < kItemSlots; ++slot)
        all.append({m_serials[slot]->text(), m_items[slot]->text()});
    return all;
}

QString ItemsFrame::totalText() const { return m_total->text(); }

} // namespace kest
