/*
 * Stacks panels in a vertical layout above a trailing stretch and keeps a list of them. Showing
 * one panel hides the rest, and each change of the visible panel is announced through
 * currentChanged.
 */
#include "desk/PanelHost.h"

#include <QVBoxLayout>

namespace kest {

PanelHost::PanelHost(QWidget *parent)
    : QWidget(parent)
    , m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("panelHost"));
    m_layout->setContentsMargins(12, 12, 12, 12);
    // The stretch stays last, so the panels are pushed to the top.
    m_layout->addStretch(1);
}

void PanelHost::addPanel(QWidget *panel)
{
    // The panel is reparented and hidden, so an added panel stays out of sight until show() picks
    // it.
    panel->setParent(this);
    panel->hide();
    // The panel goes in before the stretch at count() - 1; after two panels are added, the layout
    // holds panel, panel, stretch.
    m_layout->insertWidget(m_layout->count() - 1, panel, 0, Qt::AlignHCenter | Qt::AlignTop);
    m_panels.append(panel);
}

void PanelHost::show(QWidget *panel)
{
    for (QWidget *other : std::as_const(m_panels)) {
        if (other != panel)
            other->hide();
    }
    panel->show();
    Q_EMIT currentChanged(panel);
}

void PanelHost::hide(QWidget *panel)
{
    panel->hide();
    // The signal carries whatever panel current() still finds visible, or nullptr when none is.
    Q_EMIT currentChanged(current());
}

void PanelHost::hideAll()
{
    for (QWidget *panel : std::as_const(m_panels))
        panel->hide();
    Q_EMIT currentChanged(nullptr);
}

QWidget *PanelHost::current() const
{
    // Returns the first visible panel in the order added. isHidden() gives the answer even when
    // the host itself is not on screen.
    for (QWidget *panel : m_panels) {
        if (!panel->isHidden())
            return panel;
    }
    return nullptr;
}

} // namespace kest
