/*
 * Builds a framed panel with a centred heading above an empty body layout. Showing and hiding go
 * through the context's panel host when there is one, so only one working panel is on screen at a
 * time.
 */
#include "desk/Panel.h"

#include "desk/DeskContext.h"
#include "desk/PanelHost.h"
#include "input/EnterMoves.h"

#include <QLabel>
#include <QVBoxLayout>

namespace kest {

Panel::Panel(DeskContext &ctx, const QString &objectName, const QString &heading, QWidget *parent)
    : QFrame(parent)
    , m_ctx(ctx)
    , m_heading(new QLabel(heading, this))
    , m_body(new QVBoxLayout)
    , m_enterMoves(new EnterMoves(this))
{
    setObjectName(objectName);
    setFrameShape(QFrame::StyledPanel);
    // The desk style sheet's attribute selectors match these dynamic properties to draw the frame
    // and the heading's look.
    setProperty("kestPanel", true);
    m_heading->setObjectName(QStringLiteral("lblHeading"));
    m_heading->setProperty("kestHeading", true);
    m_heading->setAlignment(Qt::AlignCenter);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(18, 14, 18, 18);
    outer->setSpacing(12);
    outer->addWidget(m_heading);
    // The body layout was made without a parent and is owned by the outer layout from here on;
    // subclasses fill it through body().
    outer->addLayout(m_body);
}

void Panel::showAlone()
{
    // Without a host, the panel shows or hides only itself.
    if (m_ctx.host)
        m_ctx.host->show(this);
    else
        show();
}

void Panel::hidePanel()
{
    if (m_ctx.host)
        m_ctx.host->hide(this);
    else
        hide();
}

void Panel::open() { showAlone(); }

} // namespace kest
